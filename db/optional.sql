-- Optional tables: present only in tenants that use the outside warehouse's
-- SKU conversion, outside suppliers or composite articles.
SET NAMES utf8mb4;

-- No key: a row is found by all of its values.
CREATE TABLE jos_qel_skuconversie (
  OrigSKU VARCHAR(64) NULL,
  NewSKU  VARCHAR(64) NULL,
  Shipper VARCHAR(64) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE jos_qel_handledexternal (
  product_sku  VARCHAR(64) NOT NULL,
  external_sku VARCHAR(64) NULL,
  product_name VARCHAR(64) NULL,
  email        VARCHAR(255) NULL,
  emailcc      VARCHAR(255) NULL,
  export       CHAR(1) NULL,
  sftp         VARCHAR(255) NULL,
  frequentie   CHAR(1) NULL,
  vrijveld1    VARCHAR(255) NULL,
  PRIMARY KEY (product_sku)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- No key: a row is found by all of its values.
CREATE TABLE jos_qel_bom (
  BOMSKU  VARCHAR(64) NOT NULL,
  SKU     VARCHAR(64) NOT NULL,
  `COUNT` INT NOT NULL DEFAULT 1
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;
