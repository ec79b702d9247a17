-- Tenant database of one OvrelShop edition: the firm's tables with exactly
-- the columns and primary keys the program reads or writes, and the stored
-- procedures; those are the firm's. Deployment and test material only; the
-- program itself never creates or alters these tables. The other indexes
-- (KEY idx_...) are ours: each names the statements it serves, and a firm
-- may add them to its own tenant (README, "The tenant's schema and our
-- indexes").
SET NAMES utf8mb4;
SET default_storage_engine = InnoDB;

CREATE TABLE jos_users (
  id            INT NOT NULL AUTO_INCREMENT,
  name          VARCHAR(255) NOT NULL DEFAULT '',
  username      VARCHAR(150) NOT NULL DEFAULT '',
  email         VARCHAR(100) NOT NULL DEFAULT '',
  password      VARCHAR(100) NOT NULL DEFAULT '',
  usertype      VARCHAR(25)  NOT NULL DEFAULT '',
  block         TINYINT NOT NULL DEFAULT 0,
  registerDate  DATETIME NULL,
  lastvisitDate DATETIME NULL,
  params        TEXT NULL,
  `function`    VARCHAR(50) NULL,
  opties        VARCHAR(10) NULL,
  country_id    INT NOT NULL DEFAULT 0,
  more_country  VARCHAR(255) NULL,
  view_country  VARCHAR(255) NULL,
  catagory_id   INT NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  -- the login's look-up of the user row by name (qryUsers)
  KEY idx_users_username (username)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE jos_country (
  country_id     INT NOT NULL AUTO_INCREMENT,
  country_name   VARCHAR(25) NULL,
  country_nummer INT NOT NULL DEFAULT 0,
  wardex_region  VARCHAR(50) NULL,
  external_stock BIGINT NOT NULL DEFAULT 0,
  country_email  VARCHAR(50) NULL,
  PRIMARY KEY (country_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE jos_qel_parameters (
  ID                 INT NOT NULL,
  klantNaam          VARCHAR(32) NULL,
  ExtNo              VARCHAR(32) NULL,
  IdNr               DOUBLE NULL,
  DirToWardex        VARCHAR(64) NULL,
  DirFromWardex      VARCHAR(64) NULL,
  OrderXmlFileName   VARCHAR(32) NULL,
  StockXmlFileName   VARCHAR(32) NULL,
  ReservXmlFileName  VARCHAR(32) NULL,
  SQLsrvImportURL    VARCHAR(64) NULL,
  SQLsrvExportURL    VARCHAR(64) NULL,
  Logo               LONGBLOB NULL,
  CompanyUserEmail   VARCHAR(100) NULL,
  KestoOrderEmail    VARCHAR(100) NULL,
  ReportNaam         VARCHAR(50) NULL,
  ReportLine1        VARCHAR(50) NULL,
  ReportLine2        VARCHAR(50) NULL,
  ReportLine3        VARCHAR(50) NULL,
  Vrijveld1          VARCHAR(30) NULL,
  Vrijveld2          VARCHAR(30) NULL,
  Vrijveld3          VARCHAR(30) NULL,
  Vrijveld4          VARCHAR(30) NULL,
  Vrijveld5          VARCHAR(30) NULL,
  Vrijveld6          VARCHAR(30) NULL,
  Vrijveld7          VARCHAR(30) NULL,
  Vrijveld8          VARCHAR(30) NULL,
  AdminVeld1         VARCHAR(30) NULL,
  AdminVeld2         VARCHAR(30) NULL,
  AdminVeld3         VARCHAR(30) NULL,
  AdminVeld4         VARCHAR(30) NULL,
  AdminVeld5         VARCHAR(30) NULL,
  ToonCustomerRef    VARCHAR(1) NOT NULL DEFAULT 'N',
  CategorieEdit      VARCHAR(1) NOT NULL DEFAULT 'N',
  Reservations       VARCHAR(1) NOT NULL DEFAULT 'N',
  versie             INT NULL,
  minimumorder       DOUBLE NOT NULL DEFAULT 0,
  minimumorderkost   DOUBLE NOT NULL DEFAULT 0,
  cadeausku          VARCHAR(50) NULL,
  cadeauprijs        DOUBLE NULL,
  popupvraag         VARCHAR(100) NULL,
  optie1             VARCHAR(100) NULL,
  optie2             VARCHAR(100) NULL,
  optie3             VARCHAR(100) NULL,
  optie4             VARCHAR(100) NULL,
  NEXTSKU            INT NOT NULL DEFAULT 0,
  OrderButtonPicture       LONGBLOB NULL,
  ProductsButtonPicture    LONGBLOB NULL,
  HotProductsButton        LONGBLOB NULL,
  ShopButtonPicture        LONGBLOB NULL,
  HotShopButton            LONGBLOB NULL,
  OrdersButtonPicture      LONGBLOB NULL,
  HotOrdersButton          LONGBLOB NULL,
  ExitButtonPicture        LONGBLOB NULL,
  HotExitButton            LONGBLOB NULL,
  HelpButtonPicture        LONGBLOB NULL,
  HotHelpButton            LONGBLOB NULL,
  OptionsButtonPicture     LONGBLOB NULL,
  HotOptionsButton         LONGBLOB NULL,
  PrinterButtonPicture     LONGBLOB NULL,
  HotPrinterButton         LONGBLOB NULL,
  QuickListButtonPicture   LONGBLOB NULL,
  HotQuickListButton       LONGBLOB NULL,
  AddressButtonPicture     LONGBLOB NULL,
  HotAddressButton         LONGBLOB NULL,
  CategoriesButtonPicture  LONGBLOB NULL,
  HotCategoriesButton      LONGBLOB NULL,
  UserButtonPicture        LONGBLOB NULL,
  HotUserButton            LONGBLOB NULL,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE jos_vm_country (
  country_name   VARCHAR(64) NULL,
  country_3_code CHAR(3) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE jos_vm_product (
  product_id             INT NOT NULL AUTO_INCREMENT,
  vendor_id              INT NOT NULL DEFAULT 1,
  product_sku            VARCHAR(64) NOT NULL DEFAULT '',
  country_id             INT NOT NULL DEFAULT 0,
  product_name           VARCHAR(64) NULL,
  product_s_desc         VARCHAR(255) NULL,
  product_desc           TEXT NULL,
  product_thumb_image    VARCHAR(255) NULL,
  product_full_image     VARCHAR(255) NULL,
  product_publish        CHAR(1) NULL,
  product_weight         DECIMAL(10,4) NULL,
  product_weight_uom     VARCHAR(32) NULL,
  product_length         DECIMAL(10,4) NULL,
  product_width          DECIMAL(10,4) NULL,
  product_height         DECIMAL(10,4) NULL,
  product_lwh_uom        VARCHAR(32) NULL,
  product_url            VARCHAR(255) NULL,
  product_in_stock       INT NOT NULL DEFAULT 0,
  product_in_reservation INT NOT NULL DEFAULT 0,
  product_available_date INT NULL,
  product_special        CHAR(1) NULL,
  product_discount_id    INT NULL,
  ship_code_id           INT NULL,
  cdate                  INT NULL,
  mdate                  INT NULL,
  product_unit           VARCHAR(32) NULL,
  product_packaging      VARCHAR(32) NULL,
  packaging_unit         INT NOT NULL DEFAULT 1,
  attribute              TEXT NULL,
  custom_attribute       TEXT NULL,
  active                 TINYINT(1) NOT NULL DEFAULT 1,
  ean                    VARCHAR(32) NULL,
  location               VARCHAR(64) NULL,
  hs_code                VARCHAR(32) NULL,
  minimum_stock          INT NOT NULL DEFAULT 0,
  Vrijveld1              VARCHAR(255) NULL,
  Vrijveld2              VARCHAR(255) NULL,
  Vrijveld3              VARCHAR(255) NULL,
  Vrijveld4              VARCHAR(255) NULL,
  Vrijveld5              VARCHAR(255) NULL,
  Vrijveld6              VARCHAR(255) NULL,
  Vrijveld7              VARCHAR(255) NULL,
  Vrijveld8              VARCHAR(255) NULL,
  AdminVeld1             VARCHAR(255) NULL,
  AdminVeld2             VARCHAR(255) NULL,
  AdminVeld3             VARCHAR(255) NULL,
  AdminVeld4             VARCHAR(255) NULL,
  AdminVeld5             VARCHAR(255) NULL,
  PRIMARY KEY (product_id),
  -- a product row by SKU and region: the cart check, the order writing's
  -- stock statements and lines, the picks joined to their products
  KEY idx_product_sku_country (product_sku, country_id),
  -- the shop's selection of one region (dbCartSelection)
  KEY idx_product_country (country_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE jos_vm_product_price (
  product_id           INT NOT NULL,
  product_price        DOUBLE NULL,
  product_currency     VARCHAR(16) NULL,
  product_price_vdate  INT NULL,
  product_price_edate  INT NULL,
  cdate                INT NULL,
  mdate                INT NULL,
  shopper_group_id     INT NULL,
  price_quantity_start INT NULL,
  price_quantity_end   INT NULL,
  PRIMARY KEY (product_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE jos_vm_category (
  category_id          INT NOT NULL AUTO_INCREMENT,
  vendor_id            INT NOT NULL DEFAULT 1,
  category_name        VARCHAR(128) NOT NULL DEFAULT '',
  category_description TEXT NULL,
  category_publish     CHAR(1) NULL,
  list_order           INT NULL,
  country_id           INT NOT NULL DEFAULT 0,
  parent_id            INT NOT NULL DEFAULT 0,
  PRIMARY KEY (category_id),
  -- a region's category tree in list order (dbCategories)
  KEY idx_category_country (country_id, list_order)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE jos_vm_product_category_xref (
  category_id  INT NOT NULL DEFAULT 0,
  product_id   INT NOT NULL DEFAULT 0,
  product_list INT NULL,
  -- the products of a category: the shop's category filter
  KEY idx_xref_category (category_id),
  -- the categories of a product: the shop's selection joins it per product
  KEY idx_xref_product (product_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE jos_qel_pictures (
  sku     VARCHAR(50) NOT NULL,
  picture LONGBLOB NULL,
  PRIMARY KEY (sku)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE jos_qel_ewswardex (
  product_sku       VARCHAR(64) NOT NULL,
  wardex_sku        VARCHAR(64) NULL,
  confirmationimage LONGBLOB NULL,
  shopurl           VARCHAR(255) NULL,
  reply             VARCHAR(255) NULL,
  emailknopkleur    INT NULL,
  PRIMARY KEY (product_sku)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE jos_vm_product_stock_trasaction (
  product_id INT NOT NULL,
  old_stock  INT NOT NULL DEFAULT 0,
  new_stock  INT NOT NULL DEFAULT 0,
  stockdate  INT NOT NULL DEFAULT 0
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE jos_vm_user_info (
  user_info_id      VARCHAR(32) NOT NULL,
  user_id           INT NOT NULL DEFAULT 0,
  address_type      CHAR(2) NULL,
  address_type_name VARCHAR(32) NULL,
  company           VARCHAR(64) NULL,
  title             VARCHAR(32) NULL,
  last_name         VARCHAR(32) NULL,
  first_name        VARCHAR(32) NULL,
  middle_name       VARCHAR(32) NULL,
  phone_1           VARCHAR(32) NULL,
  phone_2           VARCHAR(32) NULL,
  fax               VARCHAR(32) NULL,
  address_1         VARCHAR(64) NULL,
  address_2         VARCHAR(64) NULL,
  city              VARCHAR(32) NULL,
  state             VARCHAR(32) NULL,
  country           VARCHAR(32) NULL,
  zip               VARCHAR(32) NULL,
  user_email        VARCHAR(255) NULL,
  extra_field_1     VARCHAR(255) NULL,
  extra_field_2     VARCHAR(255) NULL,
  extra_field_3     VARCHAR(255) NULL,
  extra_field_4     CHAR(1) NULL,
  extra_field_5     CHAR(1) NULL,
  cdate             INT NULL,
  mdate             INT NULL,
  perms             VARCHAR(40) NULL,
  display           INT NULL,
  country_id        INT NOT NULL DEFAULT 0,
  kontakt           VARCHAR(60) NULL,
  sendercomment     VARCHAR(200) NULL,
  PRIMARY KEY (user_info_id),
  -- a user's shipped-from and own addresses (dbAddressFrom, dbCopyAddress)
  KEY idx_user_info_user (user_id, address_type),
  -- a region's address book (dbAddress)
  KEY idx_user_info_country (country_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE jos_vm_orders (
  order_id           INT NOT NULL AUTO_INCREMENT,
  user_id            INT NOT NULL DEFAULT 0,
  vendor_id          INT NOT NULL DEFAULT 0,
  order_number       VARCHAR(32) NULL,
  user_info_id       VARCHAR(32) NULL,
  country_id         INT NOT NULL DEFAULT 0,
  order_total        DOUBLE NULL,
  order_subtotal     DOUBLE NULL,
  order_tax          DECIMAL(10,2) NULL,
  order_tax_details  TEXT NULL,
  order_shipping     DECIMAL(10,2) NULL,
  order_shipping_tax DECIMAL(10,2) NULL,
  coupon_discount    DECIMAL(12,2) NULL,
  order_discount     DECIMAL(12,2) NULL,
  order_currency     VARCHAR(16) NULL,
  order_status       CHAR(1) NULL,
  cdate              INT NULL,
  mdate              INT NULL,
  shipdate           DATETIME NULL,
  ship_method_id     VARCHAR(255) NULL,
  customer_note      VARCHAR(250) NULL,
  ip_address         VARCHAR(15) NULL,
  customerref        VARCHAR(250) NULL,
  deliveryinstr      VARCHAR(250) NULL,
  personalmsg        VARCHAR(250) NULL,
  sendercomment      VARCHAR(250) NULL,
  ordertype          VARCHAR(50) NULL,
  emailversturen     TINYINT(1) NOT NULL DEFAULT 0,
  xmlverstuurd       TINYINT(1) NOT NULL DEFAULT 0,
  xmldate            DATETIME NULL,
  PRIMARY KEY (order_id),
  -- the order list of a region and status, and the order writing's test
  -- for a reference already used in the region
  KEY idx_orders_country_status (country_id, order_status),
  -- the order list of a shopper who sees only their own orders
  KEY idx_orders_user (user_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE jos_vm_order_item (
  order_item_id       INT NOT NULL AUTO_INCREMENT,
  order_id            INT NULL,
  user_info_id        VARCHAR(32) NULL,
  vendor_id           INT NOT NULL DEFAULT 0,
  product_id          INT NULL,
  order_item_sku      VARCHAR(64) NOT NULL DEFAULT '',
  order_item_name     VARCHAR(64) NOT NULL DEFAULT '',
  product_quantity    INT NULL,
  product_item_price  DOUBLE NULL,
  product_final_price DOUBLE NULL,
  order_item_currency VARCHAR(16) NULL,
  order_status        CHAR(1) NULL,
  cdate               INT NULL,
  mdate               INT NULL,
  saldo               INT NULL,
  product_attribute   TEXT NULL,
  product_request     INT NULL,
  valueforcustoms     DOUBLE NULL,
  PRIMARY KEY (order_item_id),
  -- the lines of one order: the order list, actions and documents
  KEY idx_item_order (order_id),
  -- the product ranking: the shipped lines of a period
  KEY idx_item_status_cdate (order_status, cdate),
  -- the product-order detail: the lines of one SKU by their time
  KEY idx_item_sku_cdate (order_item_sku, cdate)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE jos_vm_order_history (
  order_status_history_id INT NOT NULL AUTO_INCREMENT,
  order_id                INT NOT NULL DEFAULT 0,
  order_status_code       CHAR(1) NOT NULL DEFAULT '0',
  date_added              DATETIME NULL,
  customer_notified       INT NULL DEFAULT 0,
  comments                TEXT NULL,
  PRIMARY KEY (order_status_history_id),
  -- the history of one order (dbOrderStatus)
  KEY idx_history_order (order_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE jos_vm_order_user_info (
  order_info_id       INT NOT NULL AUTO_INCREMENT,
  order_id            INT NOT NULL DEFAULT 0,
  user_id             INT NOT NULL DEFAULT 0,
  address_type        CHAR(2) NULL,
  address_type_name   VARCHAR(32) NULL,
  company             VARCHAR(64) NULL,
  title               VARCHAR(32) NULL,
  last_name           VARCHAR(32) NULL,
  first_name          VARCHAR(32) NULL,
  middle_name         VARCHAR(32) NULL,
  phone_1             VARCHAR(32) NULL,
  phone_2             VARCHAR(32) NULL,
  fax                 VARCHAR(32) NULL,
  address_1           VARCHAR(64) NULL,
  address_2           VARCHAR(64) NULL,
  city                VARCHAR(32) NULL,
  state               VARCHAR(32) NULL,
  country             VARCHAR(32) NULL,
  zip                 VARCHAR(32) NULL,
  user_email          VARCHAR(255) NULL,
  extra_field_1       VARCHAR(255) NULL,
  extra_field_2       VARCHAR(255) NULL,
  extra_field_3       VARCHAR(255) NULL,
  extra_field_4       CHAR(1) NULL,
  extra_field_5       CHAR(1) NULL,
  bank_account_nr     VARCHAR(32) NULL,
  bank_name           VARCHAR(32) NULL,
  bank_sort_code      VARCHAR(16) NULL,
  bank_iban           VARCHAR(64) NULL,
  bank_account_holder VARCHAR(48) NULL,
  bank_account_type   VARCHAR(17) NULL,
  PRIMARY KEY (order_info_id),
  -- the order list's join of each order to its delivery address
  KEY idx_order_user_info_order (order_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- No key: a line is the row of its user and SKU.
CREATE TABLE jos_qel_shoppingcart (
  user_id     INT NOT NULL,
  sku         VARCHAR(64) NOT NULL,
  description VARCHAR(255) NULL,
  quantity    INT NOT NULL DEFAULT 1,
  item_price  DOUBLE NULL,
  line_price  DOUBLE NULL,
  -- every cart statement: a user's lines, one line by user and SKU
  KEY idx_cart_user_sku (user_id, sku)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE jos_qel_quicklists (
  id          INT NOT NULL AUTO_INCREMENT,
  user_id     INT NOT NULL,
  description VARCHAR(100) NULL,
  permanent   CHAR(1) NULL,
  PRIMARY KEY (id),
  -- a user's quicklists (dbQuickLists)
  KEY idx_quicklists_user (user_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- No key: a line is the row of its list, line number and SKU.
CREATE TABLE jos_qel_quicklists_items (
  id          INT NOT NULL,
  line        INT NOT NULL,
  sku         VARCHAR(64) NOT NULL,
  description VARCHAR(255) NULL,
  quantity    INT NOT NULL DEFAULT 0,
  -- the lines of one quicklist in line order (dbQuickListItems), and
  -- picking, deleting and consuming them by their list
  KEY idx_quicklists_items (id, line)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE jos_qel_productrequests (
  id                 INT NOT NULL AUTO_INCREMENT,
  product_sku        VARCHAR(64) NULL,
  product_name       VARCHAR(64) NULL,
  category_id        INT NULL,
  hs_code            VARCHAR(32) NULL,
  product_weight     DOUBLE NULL,
  product_price      DOUBLE NULL,
  minimum_quantity   VARCHAR(50) NULL,
  countryoforigin    VARCHAR(64) NULL,
  supplier           VARCHAR(100) NULL,
  productiontime     VARCHAR(50) NULL,
  deliverytime       VARCHAR(50) NULL,
  product_unit       VARCHAR(32) NULL,
  cardbox_size       VARCHAR(50) NULL,
  cardbox_quantity   VARCHAR(50) NULL,
  cardbox_weight     VARCHAR(50) NULL,
  pallet_size        VARCHAR(50) NULL,
  pallet_quantity    VARCHAR(50) NULL,
  pallet_weight      DOUBLE NULL,
  specifications     TEXT NULL,
  quantity_ordered   DOUBLE NULL,
  request_user       INT NULL,
  request_date       DATE NULL,
  request_status     CHAR(1) NULL,
  request_handledby  INT NULL,
  request_comment    TEXT NULL,
  regions            VARCHAR(255) NULL,
  pdffile            LONGBLOB NULL,
  image              LONGBLOB NULL,
  mailsend           TINYINT(1) NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  -- whether the user has a request pending (CheckProductRequest)
  KEY idx_requests_user_status (request_user, request_status)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- No key: a log the program only appends to.
CREATE TABLE jos_qel_reservations (
  product_sku        VARCHAR(64) NULL,
  country_id         INT NULL,
  quantity           INT NULL,
  oldstock           INT NULL,
  newstock           INT NULL,
  `date`             INT NULL,
  xml_versturen      TINYINT(1) NOT NULL DEFAULT 0,
  total_stock_change TINYINT(1) NOT NULL DEFAULT 0,
  user_id            INT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- No key: a hold is the row of its three values.
CREATE TABLE jos_qel_onhold (
  OrderRef VARCHAR(250) NULL,
  Datum    DATE NULL,
  Reden    VARCHAR(255) NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE jos_qel_serialnumbers (
  id          INT NOT NULL AUTO_INCREMENT,
  sku         VARCHAR(25) NULL,
  itemnr      INT NULL,
  serialnr    VARCHAR(20) NULL,
  customerref VARCHAR(25) NULL,
  PRIMARY KEY (id),
  -- the delivery note's serial numbers of an order's SKUs and reference
  KEY idx_serial_sku_ref (sku, customerref)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

-- The tenant's own procedures; their work lies with the firm's database.
DELIMITER //
CREATE PROCEDURE TransferToBoutique(IN pSKU VARCHAR(64))
BEGIN
  DO pSKU;
END//

CREATE PROCEDURE UpdateProductSeasonOrdered(IN pCountryID INT, IN pSKU VARCHAR(64),
                                            IN pStartSeason DATE, IN pOrdered INT)
BEGIN
  DO pCountryID, pSKU, pStartSeason, pOrdered;
END//

CREATE PROCEDURE QuerySaldoToReceive(IN pProductID INT, OUT Saldo INT)
BEGIN
  SET Saldo = 0;
END//
DELIMITER ;
