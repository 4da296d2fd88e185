-- The named roles and the permission catalogue of a new repository on
-- PostgreSQL, after repository.sql. Role numbers come from the identity
-- column in this order.

INSERT INTO "QVROLE" ("RL_NAME", "RL_TYPE", "RL_STATE") VALUES ('Case Manager', 0, 0);
INSERT INTO "QVROLE" ("RL_NAME", "RL_TYPE", "RL_STATE") VALUES ('Power User', 0, 0);
INSERT INTO "QVROLE" ("RL_NAME", "RL_TYPE", "RL_STATE") VALUES ('Editor User', 0, 0);
INSERT INTO "QVROLE" ("RL_NAME", "RL_TYPE", "RL_STATE") VALUES ('Author User', 0, 0);
INSERT INTO "QVROLE" ("RL_NAME", "RL_TYPE", "RL_STATE") VALUES ('Reader User', 0, 0);
-- The role a new member gets.
INSERT INTO "QVROLE" ("RL_NAME", "RL_TYPE", "RL_STATE") VALUES ('External User', 0, 1);

INSERT INTO "QVPERMISSION" ("PM_SUID", "PM_UID", "PM_NAME", "PM_STATE") VALUES ('TM', 'ADM', 'Administrative Privileges', 1);
INSERT INTO "QVPERMISSION" ("PM_SUID", "PM_UID", "PM_NAME", "PM_STATE") VALUES ('TM', 'PED', 'Power Editor', 1);
INSERT INTO "QVPERMISSION" ("PM_SUID", "PM_UID", "PM_NAME", "PM_STATE") VALUES ('TM', 'CXR', 'Replicate Case', 3);
INSERT INTO "QVPERMISSION" ("PM_SUID", "PM_UID", "PM_NAME", "PM_STATE") VALUES ('TM', 'AOM', 'Modify Annotations (others)', 0);
INSERT INTO "QVPERMISSION" ("PM_SUID", "PM_UID", "PM_NAME", "PM_STATE") VALUES ('TM', 'AOD', 'Delete Annotations (others)', 0);
INSERT INTO "QVPERMISSION" ("PM_SUID", "PM_UID", "PM_NAME", "PM_STATE") VALUES ('TM', 'HOD', 'Delete Attachments (others)', 0);
INSERT INTO "QVPERMISSION" ("PM_SUID", "PM_UID", "PM_NAME", "PM_STATE") VALUES ('TM', 'HOM', 'Modify Attachments (others)', 0);
INSERT INTO "QVPERMISSION" ("PM_SUID", "PM_UID", "PM_NAME", "PM_STATE") VALUES ('TM', 'IOD', 'Delete Issue Marks (others)', 0);
INSERT INTO "QVPERMISSION" ("PM_SUID", "PM_UID", "PM_NAME", "PM_STATE") VALUES ('TM', 'QOD', 'Delete Quick Marks (others)', 0);

-- Case managers, power users and editors may change others' annotations.
INSERT INTO "QVROLEPERMISSION" ("RP_RLUID", "RP_SUID", "RP_PMUID", "RP_STATE")
  SELECT "RL_UID", 'TM', 'AOM', 1 FROM "QVROLE"
  WHERE "RL_NAME" IN ('Case Manager', 'Power User', 'Editor User');
