-- Test material only: the tenant's procedures replaced by bodies that record
-- each call, so that a test sees which calls the program made.
CREATE TABLE qel_procedure_calls (
  id        INT NOT NULL AUTO_INCREMENT,
  proc_name VARCHAR(64) NOT NULL,
  args      TEXT NULL,
  called_at TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

DROP PROCEDURE IF EXISTS TransferToBoutique;
DROP PROCEDURE IF EXISTS UpdateProductSeasonOrdered;
DROP PROCEDURE IF EXISTS QuerySaldoToReceive;

DELIMITER //
CREATE PROCEDURE TransferToBoutique(IN pSKU VARCHAR(64))
BEGIN
  INSERT INTO qel_procedure_calls (proc_name, args) VALUES ('TransferToBoutique', pSKU);
END//

CREATE PROCEDURE UpdateProductSeasonOrdered(IN pCountryID INT, IN pSKU VARCHAR(64),
                                            IN pStartSeason DATE, IN pOrdered INT)
BEGIN
  INSERT INTO qel_procedure_calls (proc_name, args)
  VALUES ('UpdateProductSeasonOrdered',
          CONCAT_WS(',', pCountryID, pSKU, pStartSeason, pOrdered));
END//

CREATE PROCEDURE QuerySaldoToReceive(IN pProductID INT, OUT Saldo INT)
BEGIN
  INSERT INTO qel_procedure_calls (proc_name, args) VALUES ('QuerySaldoToReceive', pProductID);
  SET Saldo = 0;
END//
DELIMITER ;
