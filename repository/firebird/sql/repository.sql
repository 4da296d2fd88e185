/* The repository database: its tables, keys, identity sources and stored
   procedures (Firebird 3, dialect 3). Run by isql on a connected, empty
   database whose default character set is WIN1252; create-repository.sh
   does that and adds the repository's first rows. BIN_AND, BIN_OR and
   BIN_NOT are the server's own functions and are not declared here.

   Kinds: an identifier is 16 upper-case hexadecimal digits (QV_IDENT); a
   number, quarrel or role number is a 32-bit integer; a code is one
   character (QV_CODE); flags are an integer bit set (QV_FLAGS). */

SET SQL DIALECT 3;

CREATE DOMAIN QV_IDENT AS VARCHAR(16);
CREATE DOMAIN QV_CODE AS CHAR(1);
CREATE DOMAIN QV_FLAGS AS INTEGER DEFAULT 0;
CREATE DOMAIN QV_STAMP AS TIMESTAMP;

/* The repository record: one row. The counters hold the last identifier
   handed out for users, cases, business entities and sessions. */
CREATE TABLE QVRepository (
  r_uid     QV_IDENT,
  r_name    VARCHAR(255),
  r_version FLOAT,
  r_uuid    QV_IDENT,
  r_cuid    QV_IDENT,
  r_beuid   QV_IDENT,
  r_snuid   QV_IDENT
);

CREATE TABLE QVRepOptions (
  ro_key   VARCHAR(128) NOT NULL,
  ro_value VARCHAR(512),
  CONSTRAINT PK_QVREPOPTIONS PRIMARY KEY (ro_key)
);

/* u_prompt, u_answer, u_message, u_language and u_variant are selected by
   the back end and never read; they are here so that its statements
   prepare. */
CREATE TABLE QVUser (
  u_uid        QV_IDENT NOT NULL,
  u_lastname   VARCHAR(100),
  u_firstname  VARCHAR(100),
  u_email      VARCHAR(255),
  u_username   VARCHAR(100),
  u_password   VARCHAR(255),
  u_prompt     VARCHAR(255),
  u_answer     VARCHAR(255),
  u_message    VARCHAR(1024),
  u_country    VARCHAR(64),
  u_language   VARCHAR(16),
  u_variant    VARCHAR(20),
  u_state      QV_CODE,
  u_lastlogin  QV_STAMP,
  u_loggedin   SMALLINT DEFAULT 0,
  u_legacyguid VARCHAR(40),
  CONSTRAINT PK_QVUSER PRIMARY KEY (u_uid)
);
/* Logon looks a user up by the upper-cased name. */
CREATE INDEX IX_QVUSER_USERNAME ON QVUser COMPUTED BY (UPPER(u_username));
CREATE INDEX IX_QVUSER_LEGACYGUID ON QVUser (u_legacyguid);

CREATE TABLE QVUserPref (
  up_uuid  QV_IDENT NOT NULL,
  up_key   VARCHAR(128) NOT NULL,
  up_value VARCHAR(4000),
  CONSTRAINT PK_QVUSERPREF PRIMARY KEY (up_uuid, up_key),
  CONSTRAINT FK_QVUSERPREF_QVUSER FOREIGN KEY (up_uuid)
    REFERENCES QVUser (u_uid) ON UPDATE CASCADE ON DELETE CASCADE
);

CREATE TABLE QVBusinessEntity (
  be_uid         QV_IDENT NOT NULL,
  be_name        VARCHAR(100),
  be_displayname VARCHAR(100),
  be_address1    VARCHAR(100),
  be_address2    VARCHAR(100),
  be_suburb      VARCHAR(100),
  be_city        VARCHAR(100),
  be_postcode    VARCHAR(20),
  be_country     VARCHAR(100),
  be_phone       VARCHAR(32),
  be_fax         VARCHAR(32),
  be_type        QV_CODE,
  be_billable    QV_CODE,
  CONSTRAINT PK_QVBUSINESSENTITY PRIMARY KEY (be_uid)
);

/* Exactly these two columns, in this order: a business entity's members are
   moved to another one by INSERT ... SELECT without a column list. */
CREATE TABLE QVBusinessEntityUser (
  beu_beuid QV_IDENT NOT NULL,
  beu_uuid  QV_IDENT NOT NULL,
  CONSTRAINT PK_QVBUSINESSENTITYUSER PRIMARY KEY (beu_beuid, beu_uuid),
  CONSTRAINT FK_QVBUSINESSENTITYUSER_QVBE FOREIGN KEY (beu_beuid)
    REFERENCES QVBusinessEntity (be_uid) ON UPDATE CASCADE ON DELETE CASCADE,
  CONSTRAINT FK_QVBUSINESSENTITYUSER_QVUSER FOREIGN KEY (beu_uuid)
    REFERENCES QVUser (u_uid) ON UPDATE CASCADE ON DELETE CASCADE
);

CREATE TABLE QVRole (
  rl_uid   INTEGER NOT NULL,
  rl_name  VARCHAR(100),
  rl_type  INTEGER DEFAULT 0,
  /* 1 marks the default role a new member of a business or case gets. */
  rl_state INTEGER DEFAULT 0,
  CONSTRAINT PK_QVROLE PRIMARY KEY (rl_uid)
);

CREATE TABLE QVBusinessUserRole (
  bur_beuid QV_IDENT NOT NULL,
  bur_uuid  QV_IDENT NOT NULL,
  bur_rluid INTEGER NOT NULL,
  CONSTRAINT PK_QVBUSINESSUSERROLE PRIMARY KEY (bur_beuid, bur_uuid, bur_rluid),
  CONSTRAINT FK_QVBUSINESSUSERROLE_QVBE FOREIGN KEY (bur_beuid)
    REFERENCES QVBusinessEntity (be_uid) ON UPDATE CASCADE ON DELETE CASCADE,
  CONSTRAINT FK_QVBUSINESSUSERROLE_QVUSER FOREIGN KEY (bur_uuid)
    REFERENCES QVUser (u_uid) ON UPDATE CASCADE ON DELETE CASCADE,
  CONSTRAINT FK_QVBUSINESSUSERROLE_QVROLE FOREIGN KEY (bur_rluid)
    REFERENCES QVRole (rl_uid) ON UPDATE CASCADE ON DELETE CASCADE
);

/* c_beuid and c_ruid carry no foreign key: a case may be stored with an
   empty business or repository identifier. */
CREATE TABLE QVCase (
  c_uid       QV_IDENT NOT NULL,
  c_ruid      QV_IDENT,
  c_beuid     QV_IDENT,
  c_number    VARCHAR(64),
  c_name      VARCHAR(255),
  c_eststart  QV_STAMP,
  c_estend    QV_STAMP,
  c_actstart  QV_STAMP,
  c_actend    QV_STAMP,
  c_country   VARCHAR(64),
  c_city      VARCHAR(100),
  c_courttype VARCHAR(50),
  c_courtname VARCHAR(100),
  c_location  VARCHAR(512),
  c_clientref VARCHAR(64),
  c_comment   BLOB SUB_TYPE TEXT,
  c_state     QV_FLAGS NOT NULL,
  CONSTRAINT PK_QVCASE PRIMARY KEY (c_uid)
);
CREATE INDEX IX_QVCASE_BEUID ON QVCase (c_beuid);

/* One row per case and user: cu_date is the time of the user's last lease
   renewal on the case, cu_state the user's bits (1 open, 4 offline, 8 the
   lock). */
CREATE TABLE QVCaseUser (
  cu_cuid  QV_IDENT NOT NULL,
  cu_uuid  QV_IDENT NOT NULL,
  cu_date  QV_STAMP,
  cu_state QV_FLAGS NOT NULL,
  CONSTRAINT PK_QVCASEUSER PRIMARY KEY (cu_cuid, cu_uuid),
  CONSTRAINT FK_QVCASEUSER_QVCASE FOREIGN KEY (cu_cuid)
    REFERENCES QVCase (c_uid) ON UPDATE CASCADE ON DELETE CASCADE,
  CONSTRAINT FK_QVCASEUSER_QVUSER FOREIGN KEY (cu_uuid)
    REFERENCES QVUser (u_uid) ON UPDATE CASCADE ON DELETE CASCADE
);

/* q_type 0 an ordinary quarrel; 1 the implicit quarrel of one case or of one
   session, which no quarrel list shows. */
CREATE TABLE QVQuarrel (
  q_uid  INTEGER NOT NULL,
  q_name VARCHAR(100),
  q_type INTEGER DEFAULT 0,
  CONSTRAINT PK_QVQUARREL PRIMARY KEY (q_uid)
);

CREATE TABLE QVQuarrelUser (
  qu_quid INTEGER NOT NULL,
  qu_uuid QV_IDENT NOT NULL,
  CONSTRAINT PK_QVQUARRELUSER PRIMARY KEY (qu_quid, qu_uuid),
  CONSTRAINT FK_QVQUARRELUSER_QVQUARREL FOREIGN KEY (qu_quid)
    REFERENCES QVQuarrel (q_uid) ON UPDATE CASCADE ON DELETE CASCADE,
  CONSTRAINT FK_QVQUARRELUSER_QVUSER FOREIGN KEY (qu_uuid)
    REFERENCES QVUser (u_uid) ON UPDATE CASCADE ON DELETE CASCADE
);

CREATE TABLE QVQuarrelCase (
  qc_quid INTEGER NOT NULL,
  qc_cuid QV_IDENT NOT NULL,
  CONSTRAINT PK_QVQUARRELCASE PRIMARY KEY (qc_quid, qc_cuid),
  CONSTRAINT FK_QVQUARRELCASE_QVQUARREL FOREIGN KEY (qc_quid)
    REFERENCES QVQuarrel (q_uid) ON UPDATE CASCADE ON DELETE CASCADE,
  CONSTRAINT FK_QVQUARRELCASE_QVCASE FOREIGN KEY (qc_cuid)
    REFERENCES QVCase (c_uid) ON UPDATE CASCADE ON DELETE CASCADE
);

CREATE TABLE QVQuarrelUserRole (
  qur_quid  INTEGER NOT NULL,
  qur_uuid  QV_IDENT NOT NULL,
  qur_rluid INTEGER NOT NULL,
  CONSTRAINT PK_QVQUARRELUSERROLE PRIMARY KEY (qur_quid, qur_uuid, qur_rluid),
  CONSTRAINT FK_QVQUARRELUSERROLE_QVQUARREL FOREIGN KEY (qur_quid)
    REFERENCES QVQuarrel (q_uid) ON UPDATE CASCADE ON DELETE CASCADE,
  CONSTRAINT FK_QVQUARRELUSERROLE_QVUSER FOREIGN KEY (qur_uuid)
    REFERENCES QVUser (u_uid) ON UPDATE CASCADE ON DELETE CASCADE,
  CONSTRAINT FK_QVQUARRELUSERROLE_QVROLE FOREIGN KEY (qur_rluid)
    REFERENCES QVRole (rl_uid) ON UPDATE CASCADE ON DELETE CASCADE
);

CREATE TABLE QVService (
  s_uid   VARCHAR(32) NOT NULL,
  s_name  VARCHAR(100),
  s_type  QV_CODE,
  s_state QV_CODE,
  CONSTRAINT PK_QVSERVICE PRIMARY KEY (s_uid)
);

/* qus_suid names a service by its text; no key ties it to QVService, as
   none ties a permission's service. */
CREATE TABLE QVQuarrelUserService (
  qus_quid INTEGER NOT NULL,
  qus_uuid QV_IDENT NOT NULL,
  qus_suid VARCHAR(32) NOT NULL,
  CONSTRAINT PK_QVQUARRELUSERSERVICE PRIMARY KEY (qus_quid, qus_uuid, qus_suid),
  CONSTRAINT FK_QVQUARRELUSERSERVICE_QVQ FOREIGN KEY (qus_quid)
    REFERENCES QVQuarrel (q_uid) ON UPDATE CASCADE ON DELETE CASCADE,
  CONSTRAINT FK_QVQUARRELUSERSERVICE_QVUSER FOREIGN KEY (qus_uuid)
    REFERENCES QVUser (u_uid) ON UPDATE CASCADE ON DELETE CASCADE
);

CREATE TABLE QVPermission (
  pm_suid  VARCHAR(32) NOT NULL,
  pm_uid   VARCHAR(32) NOT NULL,
  pm_name  VARCHAR(100),
  pm_state QV_FLAGS NOT NULL,
  CONSTRAINT PK_QVPERMISSION PRIMARY KEY (pm_suid, pm_uid)
);

/* A grant may name a permission the catalogue does not hold; deleting a
   role deletes its grants. */
CREATE TABLE QVRolePermission (
  rp_rluid INTEGER NOT NULL,
  rp_suid  VARCHAR(32) NOT NULL,
  rp_pmuid VARCHAR(32) NOT NULL,
  rp_state QV_FLAGS NOT NULL,
  CONSTRAINT PK_QVROLEPERMISSION PRIMARY KEY (rp_rluid, rp_suid, rp_pmuid),
  CONSTRAINT FK_QVROLEPERMISSION_QVROLE FOREIGN KEY (rp_rluid)
    REFERENCES QVRole (rl_uid) ON UPDATE CASCADE ON DELETE CASCADE
);

CREATE TABLE QVSession (
  sn_uid    QV_IDENT NOT NULL,
  sn_name   VARCHAR(255),
  sn_beuid  QV_IDENT,
  sn_closed INTEGER DEFAULT 0 NOT NULL,
  CONSTRAINT PK_QVSESSION PRIMARY KEY (sn_uid)
);
CREATE INDEX IX_QVSESSION_BEUID ON QVSession (sn_beuid);

CREATE TABLE QVSessionQuarrel (
  sq_snuid QV_IDENT NOT NULL,
  sq_quid  INTEGER NOT NULL,
  CONSTRAINT PK_QVSESSIONQUARREL PRIMARY KEY (sq_snuid, sq_quid),
  CONSTRAINT FK_QVSESSIONQUARREL_QVSESSION FOREIGN KEY (sq_snuid)
    REFERENCES QVSession (sn_uid) ON UPDATE CASCADE ON DELETE CASCADE,
  CONSTRAINT FK_QVSESSIONQUARREL_QVQUARREL FOREIGN KEY (sq_quid)
    REFERENCES QVQuarrel (q_uid) ON UPDATE CASCADE ON DELETE CASCADE
);

CREATE TABLE QVDocumentType (
  dt_uid      QV_IDENT NOT NULL,
  dt_name     VARCHAR(100),
  dt_mimetype VARCHAR(128),
  dt_ext      VARCHAR(32),
  CONSTRAINT PK_QVDOCUMENTTYPE PRIMARY KEY (dt_uid)
);

CREATE TABLE QVDocument (
  d_uid         QV_IDENT NOT NULL,
  d_dtuid       QV_IDENT,
  d_name        VARCHAR(255),
  d_length      INTEGER,
  d_fingerprint VARCHAR(128),
  CONSTRAINT PK_QVDOCUMENT PRIMARY KEY (d_uid)
);
CREATE INDEX IX_QVDOCUMENT_DTUID ON QVDocument (d_dtuid);

/* tx_id only keys the rows; the log's writer names every other column it
   fills, and what it leaves out is NULL. */
CREATE TABLE QVTransactionLog (
  tx_id     BIGINT GENERATED BY DEFAULT AS IDENTITY,
  tx_date   QV_STAMP,
  tx_type   VARCHAR(64),
  tx_action VARCHAR(255),
  tx_info   VARCHAR(4000),
  tx_uuid   QV_IDENT,
  tx_cuid   QV_IDENT,
  tx_beuid  QV_IDENT,
  tx_snuid  QV_IDENT,
  tx_duid   QV_IDENT,
  tx_dtuid  QV_IDENT,
  tx_quid   QV_IDENT,
  tx_tuid   QV_IDENT,
  tx_dsuid  QV_IDENT,
  tx_iuid   QV_IDENT,
  tx_auid   QV_IDENT,
  tx_guid   QV_IDENT,
  tx_muid   QV_IDENT,
  tx_suid   VARCHAR(32),
  tx_pmuid  VARCHAR(32),
  CONSTRAINT PK_QVTRANSACTIONLOG PRIMARY KEY (tx_id)
);
CREATE INDEX IX_QVTRANSACTIONLOG_BEUID ON QVTransactionLog (tx_beuid);

CREATE SEQUENCE SEQ_ROLE_UID;
CREATE SEQUENCE SEQ_DT_UID;
CREATE SEQUENCE SEQ_QUARREL_UID;

COMMIT;

SET TERM ^ ;

/* The identity sources: one row, a new number each time. Role and quarrel
   numbers may also be chosen by hand, so a number already taken is
   skipped. */
CREATE PROCEDURE ROLE_UID_GEN
RETURNS (rl_uid INTEGER)
AS
BEGIN
  rl_uid = GEN_ID(SEQ_ROLE_UID, 1);
  WHILE (EXISTS (SELECT 1 FROM QVRole WHERE rl_uid = :rl_uid)) DO
    rl_uid = GEN_ID(SEQ_ROLE_UID, 1);
  SUSPEND;
END^

CREATE PROCEDURE DT_UID_GEN
RETURNS (dt_uid INTEGER)
AS
BEGIN
  dt_uid = GEN_ID(SEQ_DT_UID, 1);
  SUSPEND;
END^

CREATE PROCEDURE QUARREL_UID_GEN
RETURNS (q_uid INTEGER)
AS
BEGIN
  q_uid = GEN_ID(SEQ_QUARREL_UID, 1);
  WHILE (EXISTS (SELECT 1 FROM QVQuarrel WHERE q_uid = :q_uid)) DO
    q_uid = GEN_ID(SEQ_QUARREL_UID, 1);
  SUSPEND;
END^

/* A new implicit role (type 1) named after its kind and number. */
CREATE PROCEDURE qv_NewImplicitRole (p_kind VARCHAR(16))
RETURNS (rl_uid INTEGER)
AS
BEGIN
  SELECT rl_uid FROM ROLE_UID_GEN INTO :rl_uid;
  INSERT INTO QVRole (rl_uid, rl_name, rl_type, rl_state)
    VALUES (:rl_uid, '<_' || :p_kind || '_implicit_' || :rl_uid || '>', 1, 0);
END^

/* The default role of a new member: the first named role marked 1; NULL
   when there is none. */
CREATE PROCEDURE qv_DefaultRole
RETURNS (rl_uid INTEGER)
AS
BEGIN
  rl_uid = NULL;
  SELECT FIRST 1 rl_uid FROM QVRole WHERE rl_state = 1 AND rl_type = 0
    ORDER BY rl_uid INTO :rl_uid;
END^

CREATE PROCEDURE sp_AddBusinessUser (p_beuid VARCHAR(16), p_uuid VARCHAR(16))
RETURNS (success INTEGER)
AS
DECLARE VARIABLE v_role INTEGER;
BEGIN
  success = 0;
  IF (EXISTS (SELECT 1 FROM QVBusinessEntity WHERE be_uid = :p_beuid)
      AND EXISTS (SELECT 1 FROM QVUser WHERE u_uid = :p_uuid)) THEN
  BEGIN
    IF (NOT EXISTS (SELECT 1 FROM QVBusinessEntityUser
                    WHERE beu_beuid = :p_beuid AND beu_uuid = :p_uuid)) THEN
    BEGIN
      INSERT INTO QVBusinessEntityUser (beu_beuid, beu_uuid) VALUES (:p_beuid, :p_uuid);
      IF (NOT EXISTS (SELECT 1 FROM QVBusinessUserRole JOIN QVRole ON rl_uid = bur_rluid
                      WHERE bur_beuid = :p_beuid AND bur_uuid = :p_uuid AND rl_type = 0)) THEN
      BEGIN
        EXECUTE PROCEDURE qv_DefaultRole RETURNING_VALUES :v_role;
        IF (v_role IS NOT NULL) THEN
          INSERT INTO QVBusinessUserRole (bur_beuid, bur_uuid, bur_rluid)
            VALUES (:p_beuid, :p_uuid, :v_role);
      END
    END
    success = 1;
  END
  SUSPEND;
END^

/* A user who leaves a business entity keeps no role in it: the named roles
   go, and the implicit role with its grants. */
CREATE PROCEDURE sp_RemoveBusinessUser (p_beuid VARCHAR(16), p_uuid VARCHAR(16))
RETURNS (success INTEGER)
AS
DECLARE VARIABLE v_role INTEGER;
BEGIN
  success = 0;
  IF (p_beuid IS NOT NULL AND p_uuid IS NOT NULL) THEN
  BEGIN
    v_role = NULL;
    SELECT FIRST 1 bur_rluid FROM QVBusinessUserRole JOIN QVRole ON rl_uid = bur_rluid
      WHERE bur_beuid = :p_beuid AND bur_uuid = :p_uuid AND rl_type = 1 INTO :v_role;
    WHILE (v_role IS NOT NULL) DO
    BEGIN
      DELETE FROM QVRole WHERE rl_uid = :v_role;
      v_role = NULL;
      SELECT FIRST 1 bur_rluid FROM QVBusinessUserRole JOIN QVRole ON rl_uid = bur_rluid
        WHERE bur_beuid = :p_beuid AND bur_uuid = :p_uuid AND rl_type = 1 INTO :v_role;
    END
    DELETE FROM QVBusinessUserRole WHERE bur_beuid = :p_beuid AND bur_uuid = :p_uuid;
    DELETE FROM QVBusinessEntityUser WHERE beu_beuid = :p_beuid AND beu_uuid = :p_uuid;
    success = 1;
  END
  SUSPEND;
END^

/* The member's implicit role in the business, made when missing; -1 for a
   user who is no member. */
CREATE PROCEDURE sp_GetImplicitBusinessRole (p_beuid VARCHAR(16), p_uuid VARCHAR(16))
RETURNS (rl_uid INTEGER)
AS
BEGIN
  rl_uid = -1;
  IF (EXISTS (SELECT 1 FROM QVBusinessEntityUser
              WHERE beu_beuid = :p_beuid AND beu_uuid = :p_uuid)) THEN
  BEGIN
    SELECT FIRST 1 bur_rluid FROM QVBusinessUserRole JOIN QVRole ON rl_uid = bur_rluid
      WHERE bur_beuid = :p_beuid AND bur_uuid = :p_uuid AND rl_type = 1
      ORDER BY bur_rluid INTO :rl_uid;
    IF (rl_uid < 0) THEN
    BEGIN
      EXECUTE PROCEDURE qv_NewImplicitRole ('business') RETURNING_VALUES :rl_uid;
      INSERT INTO QVBusinessUserRole (bur_beuid, bur_uuid, bur_rluid)
        VALUES (:p_beuid, :p_uuid, :rl_uid);
    END
  END
  SUSPEND;
END^

/* A user of a case is a member of the case's implicit quarrel, with a named
   role there (the user's in the case's business, else the default role)
   and an implicit role that starts with the user's own business grants. */
CREATE PROCEDURE sp_AddCaseUser (p_cuid VARCHAR(16), p_uuid VARCHAR(16))
RETURNS (success INTEGER)
AS
DECLARE VARIABLE v_quid INTEGER;
DECLARE VARIABLE v_role INTEGER;
DECLARE VARIABLE v_implicit INTEGER;
DECLARE VARIABLE v_suid VARCHAR(32);
DECLARE VARIABLE v_pmuid VARCHAR(32);
DECLARE VARIABLE v_state INTEGER;
BEGIN
  success = 0;
  IF (EXISTS (SELECT 1 FROM QVCase WHERE c_uid = :p_cuid)
      AND EXISTS (SELECT 1 FROM QVUser WHERE u_uid = :p_uuid)) THEN
  BEGIN
    v_quid = NULL;
    SELECT FIRST 1 q_uid FROM QVQuarrel JOIN QVQuarrelCase ON qc_quid = q_uid
      WHERE qc_cuid = :p_cuid AND q_type = 1 ORDER BY q_uid INTO :v_quid;
    IF (v_quid IS NULL) THEN
    BEGIN
      SELECT q_uid FROM QUARREL_UID_GEN INTO :v_quid;
      INSERT INTO QVQuarrel (q_uid, q_name, q_type)
        VALUES (:v_quid, '<_case_implicit_' || :v_quid || '>', 1);
      INSERT INTO QVQuarrelCase (qc_quid, qc_cuid) VALUES (:v_quid, :p_cuid);
    END
    IF (NOT EXISTS (SELECT 1 FROM QVQuarrelUser
                    WHERE qu_quid = :v_quid AND qu_uuid = :p_uuid)) THEN
    BEGIN
      INSERT INTO QVQuarrelUser (qu_quid, qu_uuid) VALUES (:v_quid, :p_uuid);

      v_role = NULL;
      SELECT FIRST 1 bur_rluid FROM QVBusinessUserRole
        JOIN QVRole ON rl_uid = bur_rluid
        JOIN QVCase ON c_beuid = bur_beuid
        WHERE c_uid = :p_cuid AND bur_uuid = :p_uuid AND rl_type = 0
        ORDER BY bur_rluid INTO :v_role;
      IF (v_role IS NULL) THEN
        EXECUTE PROCEDURE qv_DefaultRole RETURNING_VALUES :v_role;
      IF (v_role IS NOT NULL AND NOT EXISTS (SELECT 1 FROM QVQuarrelUserRole
            WHERE qur_quid = :v_quid AND qur_uuid = :p_uuid AND qur_rluid = :v_role)) THEN
        INSERT INTO QVQuarrelUserRole (qur_quid, qur_uuid, qur_rluid)
          VALUES (:v_quid, :p_uuid, :v_role);

      v_implicit = NULL;
      SELECT FIRST 1 qur_rluid FROM QVQuarrelUserRole JOIN QVRole ON rl_uid = qur_rluid
        WHERE qur_quid = :v_quid AND qur_uuid = :p_uuid AND rl_type = 1 INTO :v_implicit;
      IF (v_implicit IS NULL) THEN
      BEGIN
        EXECUTE PROCEDURE qv_NewImplicitRole ('case') RETURNING_VALUES :v_implicit;
        INSERT INTO QVQuarrelUserRole (qur_quid, qur_uuid, qur_rluid)
          VALUES (:v_quid, :p_uuid, :v_implicit);
        /* One grant per permission: the states of several businesses are
           combined. */
        FOR SELECT rp_suid, rp_pmuid, rp_state FROM QVRolePermission
              JOIN QVBusinessUserRole ON bur_rluid = rp_rluid
              JOIN QVRole ON rl_uid = rp_rluid
              WHERE bur_uuid = :p_uuid AND rl_type = 1
              INTO :v_suid, :v_pmuid, :v_state DO
        BEGIN
          IF (EXISTS (SELECT 1 FROM QVRolePermission WHERE rp_rluid = :v_implicit
                      AND rp_suid = :v_suid AND rp_pmuid = :v_pmuid)) THEN
            UPDATE QVRolePermission SET rp_state = BIN_OR(rp_state, :v_state)
              WHERE rp_rluid = :v_implicit AND rp_suid = :v_suid AND rp_pmuid = :v_pmuid;
          ELSE
            INSERT INTO QVRolePermission (rp_rluid, rp_suid, rp_pmuid, rp_state)
              VALUES (:v_implicit, :v_suid, :v_pmuid, :v_state);
        END
      END
    END
    success = 1;
  END
  SUSPEND;
END^

/* The user leaves the case's implicit quarrels with the roles held there;
   a quarrel left without members goes too. The user's lease row stays and
   expires. */
CREATE PROCEDURE sp_RemoveCaseUser (p_cuid VARCHAR(16), p_uuid VARCHAR(16))
RETURNS (success INTEGER)
AS
DECLARE VARIABLE v_quid INTEGER;
DECLARE VARIABLE v_role INTEGER;
BEGIN
  success = 0;
  IF (p_cuid IS NOT NULL AND p_uuid IS NOT NULL) THEN
  BEGIN
    v_quid = NULL;
    SELECT FIRST 1 q_uid FROM QVQuarrel JOIN QVQuarrelCase ON qc_quid = q_uid
      WHERE qc_cuid = :p_cuid AND q_type = 1
        AND (EXISTS (SELECT 1 FROM QVQuarrelUser WHERE qu_quid = q_uid AND qu_uuid = :p_uuid)
          OR EXISTS (SELECT 1 FROM QVQuarrelUserRole WHERE qur_quid = q_uid AND qur_uuid = :p_uuid))
      INTO :v_quid;
    WHILE (v_quid IS NOT NULL) DO
    BEGIN
      v_role = NULL;
      SELECT FIRST 1 qur_rluid FROM QVQuarrelUserRole JOIN QVRole ON rl_uid = qur_rluid
        WHERE qur_quid = :v_quid AND qur_uuid = :p_uuid AND rl_type = 1 INTO :v_role;
      WHILE (v_role IS NOT NULL) DO
      BEGIN
        DELETE FROM QVRole WHERE rl_uid = :v_role;
        v_role = NULL;
        SELECT FIRST 1 qur_rluid FROM QVQuarrelUserRole JOIN QVRole ON rl_uid = qur_rluid
          WHERE qur_quid = :v_quid AND qur_uuid = :p_uuid AND rl_type = 1 INTO :v_role;
      END
      DELETE FROM QVQuarrelUserRole WHERE qur_quid = :v_quid AND qur_uuid = :p_uuid;
      DELETE FROM QVQuarrelUser WHERE qu_quid = :v_quid AND qu_uuid = :p_uuid;
      IF (NOT EXISTS (SELECT 1 FROM QVQuarrelUser WHERE qu_quid = :v_quid)) THEN
        DELETE FROM QVQuarrel WHERE q_uid = :v_quid;

      v_quid = NULL;
      SELECT FIRST 1 q_uid FROM QVQuarrel JOIN QVQuarrelCase ON qc_quid = q_uid
        WHERE qc_cuid = :p_cuid AND q_type = 1
          AND (EXISTS (SELECT 1 FROM QVQuarrelUser WHERE qu_quid = q_uid AND qu_uuid = :p_uuid)
            OR EXISTS (SELECT 1 FROM QVQuarrelUserRole WHERE qur_quid = q_uid AND qur_uuid = :p_uuid))
        INTO :v_quid;
    END
    success = 1;
  END
  SUSPEND;
END^

/* The implicit role of a user of the case, made when missing; -1 for a user
   who is not in the case's implicit quarrel. */
CREATE PROCEDURE sp_GetImplicitCaseRole (p_cuid VARCHAR(16), p_uuid VARCHAR(16))
RETURNS (rl_uid INTEGER)
AS
DECLARE VARIABLE v_quid INTEGER;
BEGIN
  rl_uid = -1;
  v_quid = NULL;
  SELECT FIRST 1 q_uid FROM QVQuarrel
    JOIN QVQuarrelCase ON qc_quid = q_uid
    JOIN QVQuarrelUser ON qu_quid = q_uid
    WHERE qc_cuid = :p_cuid AND q_type = 1 AND qu_uuid = :p_uuid
    ORDER BY q_uid INTO :v_quid;
  IF (v_quid IS NOT NULL) THEN
  BEGIN
    SELECT FIRST 1 qur_rluid FROM QVQuarrelUserRole JOIN QVRole ON rl_uid = qur_rluid
      WHERE qur_quid = :v_quid AND qur_uuid = :p_uuid AND rl_type = 1
      ORDER BY qur_rluid INTO :rl_uid;
    IF (rl_uid < 0) THEN
    BEGIN
      EXECUTE PROCEDURE qv_NewImplicitRole ('case') RETURNING_VALUES :rl_uid;
      INSERT INTO QVQuarrelUserRole (qur_quid, qur_uuid, qur_rluid)
        VALUES (:v_quid, :p_uuid, :rl_uid);
    END
  END
  SUSPEND;
END^

/* Sets the bits in the user's row for the case, making the row when there
   is none; every change renews the lease. */
CREATE PROCEDURE sp_SetCaseFlags (p_cuid VARCHAR(16), p_uuid VARCHAR(16), p_flags INTEGER)
RETURNS (success INTEGER)
AS
BEGIN
  success = 0;
  IF (p_flags IS NOT NULL
      AND EXISTS (SELECT 1 FROM QVCase WHERE c_uid = :p_cuid)
      AND EXISTS (SELECT 1 FROM QVUser WHERE u_uid = :p_uuid)) THEN
  BEGIN
    IF (EXISTS (SELECT 1 FROM QVCaseUser WHERE cu_cuid = :p_cuid AND cu_uuid = :p_uuid)) THEN
      UPDATE QVCaseUser SET cu_state = BIN_OR(cu_state, :p_flags), cu_date = CURRENT_TIMESTAMP
        WHERE cu_cuid = :p_cuid AND cu_uuid = :p_uuid;
    ELSE
      INSERT INTO QVCaseUser (cu_cuid, cu_uuid, cu_date, cu_state)
        VALUES (:p_cuid, :p_uuid, CURRENT_TIMESTAMP, :p_flags);
    success = 1;
  END
  SUSPEND;
END^

/* Clears the bits in the user's row for the case; no row, nothing to
   clear. */
CREATE PROCEDURE sp_ResetCaseFlags (p_cuid VARCHAR(16), p_uuid VARCHAR(16), p_flags INTEGER)
RETURNS (success INTEGER)
AS
BEGIN
  success = 0;
  IF (p_cuid IS NOT NULL AND p_uuid IS NOT NULL AND p_flags IS NOT NULL) THEN
  BEGIN
    UPDATE QVCaseUser SET cu_state = BIN_AND(cu_state, BIN_NOT(:p_flags)), cu_date = CURRENT_TIMESTAMP
      WHERE cu_cuid = :p_cuid AND cu_uuid = :p_uuid;
    success = 1;
  END
  SUSPEND;
END^

/* Renews the user's lease on the case. First every lease on the case that
   is older than p_seconds, the user's own too, loses its open and lock
   bits, unless it is marked offline; when that takes the lock from its
   holder the case is no longer locked. A case that does not exist has no
   lease to renew: nothing changes and the answer is success, so that the
   caller goes on to find the case missing, as on the other back end. */
CREATE PROCEDURE sp_RenewCaseLease (p_cuid VARCHAR(16), p_uuid VARCHAR(16), p_seconds INTEGER)
RETURNS (success INTEGER)
AS
DECLARE VARIABLE v_limit TIMESTAMP;
DECLARE VARIABLE v_lockexpired SMALLINT;
BEGIN
  success = 1;
  IF (EXISTS (SELECT 1 FROM QVCase WHERE c_uid = :p_cuid)) THEN
  BEGIN
    v_limit = DATEADD(-COALESCE(p_seconds, 30) SECOND TO CURRENT_TIMESTAMP);
    v_lockexpired = 0;
    IF (EXISTS (SELECT 1 FROM QVCaseUser WHERE cu_cuid = :p_cuid
                AND BIN_AND(cu_state, 8) <> 0 AND BIN_AND(cu_state, 4) = 0
                AND (cu_date IS NULL OR cu_date < :v_limit))) THEN
      v_lockexpired = 1;
    UPDATE QVCaseUser SET cu_state = BIN_AND(cu_state, -10)
      WHERE cu_cuid = :p_cuid
        AND BIN_AND(cu_state, 9) <> 0 AND BIN_AND(cu_state, 4) = 0
        AND (cu_date IS NULL OR cu_date < :v_limit);
    IF (v_lockexpired = 1 AND NOT EXISTS (SELECT 1 FROM QVCaseUser
          WHERE cu_cuid = :p_cuid AND BIN_AND(cu_state, 8) <> 0)) THEN
      UPDATE QVCase SET c_state = BIN_AND(c_state, -5)
        WHERE c_uid = :p_cuid AND BIN_AND(c_state, 4) <> 0;
    UPDATE QVCaseUser SET cu_date = CURRENT_TIMESTAMP
      WHERE cu_cuid = :p_cuid AND cu_uuid = :p_uuid;
  END
  SUSPEND;
END^

/* A session's users are the members of its implicit quarrel, through which
   the user's session list finds it. */
CREATE PROCEDURE sp_AddSessionUser (p_snuid VARCHAR(16), p_uuid VARCHAR(16))
RETURNS (success INTEGER)
AS
DECLARE VARIABLE v_quid INTEGER;
BEGIN
  success = 0;
  IF (EXISTS (SELECT 1 FROM QVSession WHERE sn_uid = :p_snuid)
      AND EXISTS (SELECT 1 FROM QVUser WHERE u_uid = :p_uuid)) THEN
  BEGIN
    v_quid = NULL;
    SELECT FIRST 1 q_uid FROM QVQuarrel JOIN QVSessionQuarrel ON sq_quid = q_uid
      WHERE sq_snuid = :p_snuid AND q_type = 1 ORDER BY q_uid INTO :v_quid;
    IF (v_quid IS NULL) THEN
    BEGIN
      SELECT q_uid FROM QUARREL_UID_GEN INTO :v_quid;
      INSERT INTO QVQuarrel (q_uid, q_name, q_type)
        VALUES (:v_quid, '<_session_implicit_' || :v_quid || '>', 1);
      INSERT INTO QVSessionQuarrel (sq_snuid, sq_quid) VALUES (:p_snuid, :v_quid);
    END
    IF (NOT EXISTS (SELECT 1 FROM QVQuarrelUser
                    WHERE qu_quid = :v_quid AND qu_uuid = :p_uuid)) THEN
      INSERT INTO QVQuarrelUser (qu_quid, qu_uuid) VALUES (:v_quid, :p_uuid);
    success = 1;
  END
  SUSPEND;
END^

CREATE PROCEDURE sp_RemoveSessionUser (p_snuid VARCHAR(16), p_uuid VARCHAR(16))
RETURNS (success INTEGER)
AS
DECLARE VARIABLE v_quid INTEGER;
BEGIN
  success = 0;
  IF (p_snuid IS NOT NULL AND p_uuid IS NOT NULL) THEN
  BEGIN
    v_quid = NULL;
    SELECT FIRST 1 q_uid FROM QVQuarrel
      JOIN QVSessionQuarrel ON sq_quid = q_uid
      JOIN QVQuarrelUser ON qu_quid = q_uid
      WHERE sq_snuid = :p_snuid AND q_type = 1 AND qu_uuid = :p_uuid INTO :v_quid;
    WHILE (v_quid IS NOT NULL) DO
    BEGIN
      DELETE FROM QVQuarrelUser WHERE qu_quid = :v_quid AND qu_uuid = :p_uuid;
      IF (NOT EXISTS (SELECT 1 FROM QVQuarrelUser WHERE qu_quid = :v_quid)) THEN
        DELETE FROM QVQuarrel WHERE q_uid = :v_quid;
      v_quid = NULL;
      SELECT FIRST 1 q_uid FROM QVQuarrel
        JOIN QVSessionQuarrel ON sq_quid = q_uid
        JOIN QVQuarrelUser ON qu_quid = q_uid
        WHERE sq_snuid = :p_snuid AND q_type = 1 AND qu_uuid = :p_uuid INTO :v_quid;
    END
    success = 1;
  END
  SUSPEND;
END^

SET TERM ; ^

COMMIT;
