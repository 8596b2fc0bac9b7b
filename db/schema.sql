SET NAMES utf8mb4;

-- Tables of the contract management server. Loaded once into an empty database
-- (the loader selects it); the server itself never creates or alters tables.
--
-- Conventions:
--   * Texts are NOT NULL with '' (or their documented default); dates and times
--     are NULL when unset, since the zero value of a date is stored as NULL.
--   * Money is DECIMAL(18,2); ids are BIGINT.
--   * Texts matched exactly as keys (user names, permission strings, contract
--     and record numbers, partner numbers, column keys) use utf8mb4_nopad_bin,
--     so case and trailing blanks always count. Free texts keep the case
--     insensitive default, which the LIKE searches and pinyin look-ups rely on.
--   * Columns compared with each other across tables share one collation
--     (every htbh; fieldshow.field_name and custom_field_set.field_name).
--   * Seeded rows use explicit ids below the AUTO_INCREMENT start given here.

-- ---------------------------------------------------------------------------
-- System administration
-- ---------------------------------------------------------------------------

-- User accounts; user 1 is the super user. User names are kept unique by the
-- user operations, not by a key.
CREATE TABLE sys_user (
  user_id      BIGINT       NOT NULL AUTO_INCREMENT,
  user_name    VARCHAR(50)  COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  nick_name    VARCHAR(100) NOT NULL DEFAULT '',
  email        VARCHAR(100) NOT NULL DEFAULT '',
  phonenumber  VARCHAR(50)  NOT NULL DEFAULT '',
  sex          CHAR(1)      NOT NULL DEFAULT '0',
  avatar       VARCHAR(500) NOT NULL DEFAULT '',
  password     VARCHAR(100) NOT NULL DEFAULT '',
  login_ip     VARCHAR(128) NOT NULL DEFAULT '',
  login_date   DATETIME     NULL DEFAULT NULL,
  status       CHAR(1)      NOT NULL DEFAULT '0',
  create_by    VARCHAR(64)  NOT NULL DEFAULT '',
  create_time  DATETIME     NULL DEFAULT NULL,
  update_by    VARCHAR(64)  NOT NULL DEFAULT '',
  update_time  DATETIME     NULL DEFAULT NULL,
  remark       VARCHAR(500) NOT NULL DEFAULT '',
  PRIMARY KEY (user_id),
  KEY idx_sys_user_user_name (user_name)
) ENGINE=InnoDB AUTO_INCREMENT=100 DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='user accounts';

-- Roles; role 1 is the super user's role.
CREATE TABLE sys_role (
  role_id              BIGINT       NOT NULL AUTO_INCREMENT,
  role_name            VARCHAR(100) NOT NULL DEFAULT '',
  role_sort            INT          NOT NULL DEFAULT 0,
  menu_check_strictly  TINYINT(1)   NULL DEFAULT 1,
  status               CHAR(1)      NOT NULL DEFAULT '0',
  create_by            VARCHAR(64)  NOT NULL DEFAULT '',
  create_time          DATETIME     NULL DEFAULT NULL,
  update_by            VARCHAR(64)  NOT NULL DEFAULT '',
  update_time          DATETIME     NULL DEFAULT NULL,
  remark               VARCHAR(500) NOT NULL DEFAULT '',
  PRIMARY KEY (role_id)
) ENGINE=InnoDB AUTO_INCREMENT=100 DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='roles';

-- Navigation entries (M directory, C page) and permission buttons (F), one tree
-- through parent_id.
CREATE TABLE sys_menu (
  menu_id      BIGINT       NOT NULL AUTO_INCREMENT,
  menu_name    VARCHAR(100) NOT NULL DEFAULT '',
  parent_id    BIGINT       NOT NULL DEFAULT 0,
  order_num    INT          NOT NULL DEFAULT 0,
  path         VARCHAR(255) NOT NULL DEFAULT '',
  component    VARCHAR(255) NOT NULL DEFAULT '',
  query        VARCHAR(255) NOT NULL DEFAULT '',
  route_name   VARCHAR(100) NOT NULL DEFAULT '',
  is_frame     INT          NULL DEFAULT 1,
  is_cache     INT          NULL DEFAULT NULL,
  menu_type    CHAR(1)      NOT NULL DEFAULT '',
  visible      CHAR(1)      NOT NULL DEFAULT '0',
  perms        VARCHAR(100) COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  icon         VARCHAR(100) NOT NULL DEFAULT '#',
  status       CHAR(1)      NOT NULL DEFAULT '0',
  create_by    VARCHAR(64)  NOT NULL DEFAULT '',
  create_time  DATETIME     NULL DEFAULT NULL,
  update_by    VARCHAR(64)  NOT NULL DEFAULT '',
  update_time  DATETIME     NULL DEFAULT NULL,
  remark       VARCHAR(500) NOT NULL DEFAULT '',
  PRIMARY KEY (menu_id),
  KEY idx_sys_menu_parent_id (parent_id, order_num),
  KEY idx_sys_menu_perms (perms),
  KEY idx_sys_menu_menu_name (menu_name)
) ENGINE=InnoDB AUTO_INCREMENT=10000 DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='menus and permission entries';

-- Roles held by users. No key: a pair may be stored twice and readers cope.
CREATE TABLE sys_user_role (
  user_id  BIGINT NOT NULL,
  role_id  BIGINT NOT NULL,
  KEY idx_sys_user_role_user_id (user_id, role_id),
  KEY idx_sys_user_role_role_id (role_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='user to role links';

-- Menu entries granted to roles. No key, as above.
CREATE TABLE sys_role_menu (
  role_id  BIGINT NOT NULL,
  menu_id  BIGINT NOT NULL,
  KEY idx_sys_role_menu_role_id (role_id, menu_id),
  KEY idx_sys_role_menu_menu_id (menu_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='role to menu grants';

-- Audit trail: one row per successful changing request. Titles list every
-- record a batch touched, so they get a long text.
CREATE TABLE sys_oper_log (
  oper_id        BIGINT       NOT NULL AUTO_INCREMENT,
  title          MEDIUMTEXT   NOT NULL DEFAULT '',
  business_type  INT          NOT NULL DEFAULT 0,
  oper_name      VARCHAR(64)  NOT NULL DEFAULT '',
  oper_ip        VARCHAR(128) NOT NULL DEFAULT '',
  oper_location  VARCHAR(255) NOT NULL DEFAULT '',
  status         CHAR(1)      NOT NULL DEFAULT '0',
  oper_time      DATETIME     NULL DEFAULT NULL,
  PRIMARY KEY (oper_id),
  KEY idx_sys_oper_log_oper_time (oper_time)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='operation log';

-- Sign-in attempts and sign-outs. user_name is the name as typed, so it is
-- wider than sys_user.user_name.
CREATE TABLE sys_logininfor (
  info_id         BIGINT        NOT NULL AUTO_INCREMENT,
  user_name       VARCHAR(255)  NOT NULL DEFAULT '',
  ipaddr          VARCHAR(128)  NOT NULL DEFAULT '',
  login_location  VARCHAR(255)  NOT NULL DEFAULT '',
  browser         VARCHAR(255)  NOT NULL DEFAULT '',
  os              VARCHAR(255)  NOT NULL DEFAULT '',
  status          CHAR(1)       NOT NULL DEFAULT '0',
  msg             VARCHAR(1000) NOT NULL DEFAULT '',
  login_time      DATETIME      NULL DEFAULT NULL,
  PRIMARY KEY (info_id),
  KEY idx_sys_logininfor_login_time (login_time)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='login log';

-- Announcements. Texts are stored as sent, so the code columns are wider than
-- their known values; the body may hold rich text.
CREATE TABLE sys_annountcement (
  id            BIGINT       NOT NULL AUTO_INCREMENT,
  title         VARCHAR(255) NOT NULL DEFAULT '',
  msg_content   MEDIUMTEXT   NOT NULL DEFAULT '',
  sender        VARCHAR(64)  NOT NULL DEFAULT '',
  priority      VARCHAR(20)  NOT NULL DEFAULT '',
  msg_category  VARCHAR(20)  NOT NULL DEFAULT '2',
  msg_type      VARCHAR(20)  NOT NULL DEFAULT '',
  send_status   CHAR(1)      NOT NULL DEFAULT '0',
  send_time     DATETIME     NULL DEFAULT NULL,
  cancel_time   DATETIME     NULL DEFAULT NULL,
  create_by     VARCHAR(64)  NOT NULL DEFAULT '',
  create_time   DATETIME     NULL DEFAULT NULL,
  update_by     VARCHAR(64)  NOT NULL DEFAULT '',
  update_time   DATETIME     NULL DEFAULT NULL,
  user_ids      TEXT         NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_sys_annountcement_title (title),
  KEY idx_sys_annountcement_send_time (send_time)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='announcements';

-- Inbox rows: one released announcement delivered to one user.
CREATE TABLE sys_annountcement_send (
  id           BIGINT      NOT NULL AUTO_INCREMENT,
  annt_id      BIGINT      NOT NULL DEFAULT 0,
  user_id      BIGINT      NOT NULL DEFAULT 0,
  read_flag    CHAR(1)     NOT NULL DEFAULT '0',
  read_time    DATETIME    NULL DEFAULT NULL,
  create_by    VARCHAR(64) NOT NULL DEFAULT '',
  create_time  DATETIME    NULL DEFAULT NULL,
  update_by    VARCHAR(64) NOT NULL DEFAULT '',
  update_time  DATETIME    NULL DEFAULT NULL,
  PRIMARY KEY (id),
  KEY idx_sys_annountcement_send_user (user_id, read_flag),
  KEY idx_sys_annountcement_send_annt_id (annt_id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='announcement inbox rows';

-- System settings; only the first row by id is used. Column defaults are the
-- zero values, because a row created by the backup side holds zeros outside
-- its backup columns; the seeded row carries the real defaults.
CREATE TABLE baseset (
  id                         BIGINT       NOT NULL AUTO_INCREMENT,
  partner_left_width         INT          NOT NULL DEFAULT 0,
  wldwid_length              INT          NOT NULL DEFAULT 0,
  wldwid_is_add              TINYINT(1)   NOT NULL DEFAULT 0,
  htid_add                   TINYINT(1)   NOT NULL DEFAULT 0,
  sfkid_add                  TINYINT(1)   NOT NULL DEFAULT 0,
  htbgid_add                 TINYINT(1)   NOT NULL DEFAULT 0,
  htwyid_add                 TINYINT(1)   NOT NULL DEFAULT 0,
  htspid_add                 TINYINT(1)   NOT NULL DEFAULT 0,
  httx_alert                 TINYINT(1)   NOT NULL DEFAULT 0,
  httx_days                  INT          NOT NULL DEFAULT 0,
  last_back_date             DATETIME     NULL DEFAULT NULL,
  is_auto_back_every_day     TINYINT(1)   NOT NULL DEFAULT 0,
  is_auto_back_every_week    TINYINT(1)   NOT NULL DEFAULT 0,
  time_of_every_day_backup   VARCHAR(20)  NOT NULL DEFAULT '',
  time_of_every_week_backup  VARCHAR(20)  NOT NULL DEFAULT '',
  week_of_every_week_backup  VARCHAR(10)  NOT NULL DEFAULT '',
  isPic                      TINYINT(1)   NOT NULL DEFAULT 0,
  background_picurl          VARCHAR(500) NOT NULL DEFAULT '',
  is_nick_name               TINYINT(1)   NOT NULL DEFAULT 0,
  is_reminder_loginfo        TINYINT(1)   NOT NULL DEFAULT 0,
  loginfo_number             INT          NOT NULL DEFAULT 0,
  is_reminder_operinfo       TINYINT(1)   NOT NULL DEFAULT 0,
  oper_number                INT          NOT NULL DEFAULT 0,
  PRIMARY KEY (id)
) ENGINE=InnoDB AUTO_INCREMENT=100 DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='system settings row';

-- ---------------------------------------------------------------------------
-- Contract records
-- ---------------------------------------------------------------------------

-- Contracts. Lookup-bound columns hold the chosen text, tree-bound ones the
-- path of names, so those are wide. The unique key on htbh backs the number
-- checks of the writes against two concurrent writes of one number.
CREATE TABLE contract (
  id          BIGINT        NOT NULL AUTO_INCREMENT,
  htbh        VARCHAR(50)   COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  htmc        VARCHAR(255)  NOT NULL DEFAULT '',
  htfl        VARCHAR(500)  NOT NULL DEFAULT '',
  sfklx       VARCHAR(20)   NOT NULL DEFAULT '',
  htje        DECIMAL(18,2) NOT NULL DEFAULT 0.00,
  money_type  VARCHAR(100)  NOT NULL DEFAULT '',
  jsfs        VARCHAR(100)  NOT NULL DEFAULT '',
  htqdrq      DATE          NULL DEFAULT NULL,
  htzt        VARCHAR(100)  NOT NULL DEFAULT '',
  ssxm        VARCHAR(500)  NOT NULL DEFAULT '',
  htxs        VARCHAR(100)  NOT NULL DEFAULT '',
  htzxfs      VARCHAR(100)  NOT NULL DEFAULT '',
  zrbm        VARCHAR(500)  NOT NULL DEFAULT '',
  zrr         VARCHAR(100)  NOT NULL DEFAULT '',
  htbd        VARCHAR(500)  NOT NULL DEFAULT '',
  start_date  DATE          NULL DEFAULT NULL,
  end_date    DATE          NULL DEFAULT NULL,
  htjf        VARCHAR(255)  NOT NULL DEFAULT '',
  htjf_fzr    VARCHAR(100)  NOT NULL DEFAULT '',
  htyf        VARCHAR(255)  NOT NULL DEFAULT '',
  htyf_fzr    VARCHAR(100)  NOT NULL DEFAULT '',
  htzynr      TEXT          NOT NULL DEFAULT '',
  htycqk      TEXT          NOT NULL DEFAULT '',
  swhtwz      VARCHAR(255)  NOT NULL DEFAULT '',
  htsfgd      TINYINT(1)    NOT NULL DEFAULT 0,
  ywy         VARCHAR(100)  NOT NULL DEFAULT '',
  htlrrq      DATE          NULL DEFAULT NULL,
  lrr         VARCHAR(100)  NOT NULL DEFAULT '',
  xgr         VARCHAR(100)  NOT NULL DEFAULT '',
  htxgrq      DATE          NULL DEFAULT NULL,
  remarks     TEXT          NOT NULL DEFAULT '',
  zdy1        VARCHAR(500)  NOT NULL DEFAULT '',
  zdy2        VARCHAR(500)  NOT NULL DEFAULT '',
  zdy3        VARCHAR(500)  NOT NULL DEFAULT '',
  zdy4        VARCHAR(500)  NOT NULL DEFAULT '',
  zdy5        VARCHAR(500)  NOT NULL DEFAULT '',
  zdy6        VARCHAR(500)  NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  UNIQUE KEY uk_contract_htbh (htbh),
  KEY idx_contract_end_date (end_date),
  KEY idx_contract_start_date (start_date),
  KEY idx_contract_htqdrq (htqdrq)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='contracts';

-- Files attached to a contract, tied by the contract's id. file_path is
-- indexed for the check that no other row still shares a file before removal.
CREATE TABLE contract_attachments (
  id           BIGINT       NOT NULL AUTO_INCREMENT,
  contract_id  BIGINT       NOT NULL,
  file_path    VARCHAR(500) NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_contract_attachments_contract_id (contract_id),
  KEY idx_contract_attachments_file_path (file_path)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='contract attachment files';

-- Linked records are tied to their contract by htbh (no foreign key). Their own
-- numbers are unique, which backs the duplicate checks of create and update.

-- Contract amendments; bgxm/bgh may be written onto the contract.
CREATE TABLE contract_amendment (
  id       BIGINT      NOT NULL AUTO_INCREMENT,
  htbh     VARCHAR(50) COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  bgbh     VARCHAR(50) COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  sqrq     DATE        NULL DEFAULT NULL,
  sqr      VARCHAR(50) NOT NULL DEFAULT '',
  bgxm     VARCHAR(50) NOT NULL DEFAULT '',
  bgq      TEXT        NOT NULL DEFAULT '',
  bgh      TEXT        NOT NULL DEFAULT '',
  bgsm     TEXT        NOT NULL DEFAULT '',
  bgrq     DATE        NULL DEFAULT NULL,
  pzr      VARCHAR(50) NOT NULL DEFAULT '',
  pzrq     DATE        NULL DEFAULT NULL,
  remarks  TEXT        NOT NULL DEFAULT '',
  lrr      VARCHAR(50) NOT NULL DEFAULT '',
  lrrq     DATE        NULL DEFAULT NULL,
  xgr      VARCHAR(50) NOT NULL DEFAULT '',
  xgrq     DATE        NULL DEFAULT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY uk_contract_amendment_bgbh (bgbh),
  KEY idx_contract_amendment_htbh (htbh),
  KEY idx_contract_amendment_bgrq (bgrq)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='contract amendments';

-- Contract breaches.
CREATE TABLE contract_breach (
  id       BIGINT        NOT NULL AUTO_INCREMENT,
  htbh     VARCHAR(50)   COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  wybh     VARCHAR(50)   COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  dfdsr    VARCHAR(100)  NOT NULL DEFAULT '',
  htjd     VARCHAR(50)   NOT NULL DEFAULT '',
  wyje     DECIMAL(18,2) NOT NULL DEFAULT 0.00,
  wyyy     VARCHAR(200)  NOT NULL DEFAULT '',
  clcx     VARCHAR(200)  NOT NULL DEFAULT '',
  cljg     TEXT          NOT NULL DEFAULT '',
  wyksrq   DATE          NULL DEFAULT NULL,
  wyjsrq   DATE          NULL DEFAULT NULL,
  remarks  TEXT          NOT NULL DEFAULT '',
  lrr      VARCHAR(50)   NOT NULL DEFAULT '',
  lrrq     DATE          NULL DEFAULT NULL,
  xgr      VARCHAR(50)   NOT NULL DEFAULT '',
  xgrq     DATE          NULL DEFAULT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY uk_contract_breach_wybh (wybh),
  KEY idx_contract_breach_htbh (htbh),
  KEY idx_contract_breach_wyksrq (wyksrq)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='contract breaches';

-- Contract claims.
CREATE TABLE contract_claim (
  id       BIGINT        NOT NULL AUTO_INCREMENT,
  htbh     VARCHAR(50)   COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  spbh     VARCHAR(50)   COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  sprq     DATE          NULL DEFAULT NULL,
  spyj     VARCHAR(200)  NOT NULL DEFAULT '',
  spfs     VARCHAR(100)  NOT NULL DEFAULT '',
  spje     DECIMAL(18,2) NOT NULL DEFAULT 0.00,
  spyy     TEXT          NOT NULL DEFAULT '',
  remarks  TEXT          NOT NULL DEFAULT '',
  lrr      VARCHAR(50)   NOT NULL DEFAULT '',
  lrrq     DATE          NULL DEFAULT NULL,
  xgr      VARCHAR(50)   NOT NULL DEFAULT '',
  xgrq     DATE          NULL DEFAULT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY uk_contract_claim_spbh (spbh),
  KEY idx_contract_claim_htbh (htbh),
  KEY idx_contract_claim_sprq (sprq)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='contract claims';

-- Contract execution notes (no number of their own).
CREATE TABLE contract_execution (
  id        BIGINT      NOT NULL AUTO_INCREMENT,
  htbh      VARCHAR(50) COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  zxrq      DATE        NULL DEFAULT NULL,
  htzxqksm  TEXT        NOT NULL DEFAULT '',
  zxjd      VARCHAR(50) NOT NULL DEFAULT '',
  zrr       VARCHAR(50) NOT NULL DEFAULT '',
  lrr       VARCHAR(50) NOT NULL DEFAULT '',
  lrrq      DATE        NULL DEFAULT NULL,
  xgr       VARCHAR(50) NOT NULL DEFAULT '',
  xgrq      DATE        NULL DEFAULT NULL,
  PRIMARY KEY (id),
  KEY idx_contract_execution_htbh (htbh),
  KEY idx_contract_execution_zxrq (zxrq)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='contract execution notes';

-- Payment records (money received or paid on a contract).
CREATE TABLE payment_history (
  id       BIGINT        NOT NULL AUTO_INCREMENT,
  htbh     VARCHAR(50)   COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  sfbh     VARCHAR(50)   COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  jsfs     VARCHAR(50)   NOT NULL DEFAULT '',
  fpje     DECIMAL(18,2) NOT NULL DEFAULT 0.00,
  sjje     DECIMAL(18,2) NOT NULL DEFAULT 0.00,
  sfrq     DATE          NULL DEFAULT NULL,
  remarks  TEXT          NOT NULL DEFAULT '',
  lrr      VARCHAR(50)   NOT NULL DEFAULT '',
  lrrq     DATE          NULL DEFAULT NULL,
  xgr      VARCHAR(50)   NOT NULL DEFAULT '',
  xgrq     DATE          NULL DEFAULT NULL,
  PRIMARY KEY (id),
  UNIQUE KEY uk_payment_history_sfbh (sfbh),
  KEY idx_payment_history_htbh (htbh),
  KEY idx_payment_history_htbh_sums (htbh, sjje, fpje),
  KEY idx_payment_history_sfrq (sfrq)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='contract payment records';

-- Partner units. dwbh is unique, but for the empty number, which may repeat;
-- flmc is indexed for the category-path prefix filter.
CREATE TABLE partner_management (
  id       BIGINT       NOT NULL AUTO_INCREMENT,
  dwbh     VARCHAR(50)  COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  dwmc     VARCHAR(255) NOT NULL DEFAULT '',
  pyjm     VARCHAR(255) NOT NULL DEFAULT '',
  flmc     VARCHAR(500) NOT NULL DEFAULT '',
  lxr      VARCHAR(100) NOT NULL DEFAULT '',
  lxdh     VARCHAR(100) NOT NULL DEFAULT '',
  mobile   VARCHAR(100) NOT NULL DEFAULT '',
  lxcz     VARCHAR(100) NOT NULL DEFAULT '',
  lxdz     VARCHAR(500) NOT NULL DEFAULT '',
  email    VARCHAR(100) NOT NULL DEFAULT '',
  yhzh     VARCHAR(100) NOT NULL DEFAULT '',
  gsfr     VARCHAR(100) NOT NULL DEFAULT '',
  shuihao  VARCHAR(100) NOT NULL DEFAULT '',
  remarks  TEXT         NOT NULL DEFAULT '',
  -- The number under the unique key: NULL for the empty number, which may repeat. Invisible,
  -- so "SELECT *" leaves it out.
  dwbh_unique VARCHAR(50) COLLATE utf8mb4_nopad_bin AS (NULLIF(dwbh, '')) VIRTUAL INVISIBLE,
  PRIMARY KEY (id),
  UNIQUE KEY uk_partner_management_dwbh (dwbh_unique),
  KEY idx_partner_management_dwbh (dwbh),
  KEY idx_partner_management_flmc (flmc)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='partner units';

-- Column display settings of the client's lists (t_name 'contract' for the
-- contract list); seed rows only, never created or deleted by the server.
CREATE TABLE fieldshow (
  id          BIGINT       NOT NULL AUTO_INCREMENT,
  t_name      VARCHAR(50)  COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  field_name  VARCHAR(50)  COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  f_name      VARCHAR(100) NOT NULL DEFAULT '',
  is_show     TINYINT(1)   NOT NULL DEFAULT 1,
  f_width     INT          NOT NULL DEFAULT 0,
  index_id    INT          NOT NULL DEFAULT 0,
  align       VARCHAR(20)  NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_fieldshow_t_name (t_name, index_id),
  KEY idx_fieldshow_field_name (field_name)
) ENGINE=InnoDB AUTO_INCREMENT=1000 DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='column display settings';

-- ---------------------------------------------------------------------------
-- Base settings: seven flat lookup lists, four trees, the custom field titles.
-- Names are kept unique by the operations; lookups by name take the highest id.
-- ---------------------------------------------------------------------------

-- Contract statuses.
CREATE TABLE status_set (
  id      BIGINT       NOT NULL AUTO_INCREMENT,
  status  VARCHAR(100) NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_status_set_status (status)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='lookup: contract statuses';

-- Contract forms.
CREATE TABLE form_set (
  id    BIGINT       NOT NULL AUTO_INCREMENT,
  form  VARCHAR(100) NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_form_set_form (form)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='lookup: contract forms';

-- Ways of performance.
CREATE TABLE performance_set (
  id           BIGINT       NOT NULL AUTO_INCREMENT,
  performance  VARCHAR(100) NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_performance_set_performance (performance)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='lookup: ways of performance';

-- Currency types.
CREATE TABLE currencytype_set (
  id            BIGINT       NOT NULL AUTO_INCREMENT,
  currencytype  VARCHAR(100) NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_currencytype_set_currencytype (currencytype)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='lookup: currency types';

-- Settlement methods.
CREATE TABLE payment_set (
  id       BIGINT       NOT NULL AUTO_INCREMENT,
  payment  VARCHAR(100) NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_payment_set_payment (payment)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='lookup: settlement methods';

-- Responsible persons, with pinyin initials.
CREATE TABLE liable_party_set (
  id            BIGINT       NOT NULL AUTO_INCREMENT,
  liable_party  VARCHAR(100) NOT NULL DEFAULT '',
  pyjm          VARCHAR(100) NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_liable_party_set_liable_party (liable_party)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='lookup: responsible persons';

-- Salespeople, with pinyin initials.
CREATE TABLE salesperson_set (
  id           BIGINT       NOT NULL AUTO_INCREMENT,
  salesperson  VARCHAR(100) NOT NULL DEFAULT '',
  pyjm         VARCHAR(100) NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_salesperson_set_salesperson (salesperson)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='lookup: salespeople';

-- Trees: every row points to its parent by pid; the root row has id 0 and
-- pid -1 and is seeded (the seed runs with NO_AUTO_VALUE_ON_ZERO).

-- Contract categories.
CREATE TABLE contract_category_set (
  id             BIGINT       NOT NULL AUTO_INCREMENT,
  category_name  VARCHAR(100) NOT NULL DEFAULT '',
  pyjm           VARCHAR(100) NOT NULL DEFAULT '',
  pid            BIGINT       NOT NULL DEFAULT 0,
  haschild       BIGINT       NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY idx_contract_category_set_pid (pid, category_name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='lookup tree: contract categories';

-- Responsible departments.
CREATE TABLE liable_department_set (
  id           BIGINT       NOT NULL AUTO_INCREMENT,
  depart_name  VARCHAR(100) NOT NULL DEFAULT '',
  pyjm         VARCHAR(100) NOT NULL DEFAULT '',
  pid          BIGINT       NOT NULL DEFAULT 0,
  haschild     BIGINT       NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY idx_liable_department_set_pid (pid, depart_name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='lookup tree: responsible departments';

-- Partner-unit categories.
CREATE TABLE partner_category_set (
  id            BIGINT       NOT NULL AUTO_INCREMENT,
  partner_name  VARCHAR(100) NOT NULL DEFAULT '',
  pyjm          VARCHAR(100) NOT NULL DEFAULT '',
  pid           BIGINT       NOT NULL DEFAULT 0,
  haschild      BIGINT       NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY idx_partner_category_set_pid (pid, partner_name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='lookup tree: partner-unit categories';

-- Project types.
CREATE TABLE project_type_set (
  id         BIGINT       NOT NULL AUTO_INCREMENT,
  type_name  VARCHAR(100) NOT NULL DEFAULT '',
  pyjm       VARCHAR(100) NOT NULL DEFAULT '',
  pid        BIGINT       NOT NULL DEFAULT 0,
  haschild   BIGINT       NOT NULL DEFAULT 0,
  PRIMARY KEY (id),
  KEY idx_project_type_set_pid (pid, type_name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='lookup tree: project types';

-- Titles of the six custom contract fields zdy1..zdy6 (default and current);
-- field_name shares its collation with fieldshow.field_name, which the reset
-- compares it with. Seed rows only.
CREATE TABLE custom_field_set (
  id          BIGINT       NOT NULL AUTO_INCREMENT,
  field_name  VARCHAR(50)  COLLATE utf8mb4_nopad_bin NOT NULL DEFAULT '',
  old_name    VARCHAR(100) NOT NULL DEFAULT '',
  new_name    VARCHAR(100) NOT NULL DEFAULT '',
  PRIMARY KEY (id),
  KEY idx_custom_field_set_field_name (field_name)
) ENGINE=InnoDB AUTO_INCREMENT=100 DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci
  COMMENT='custom contract field titles';
