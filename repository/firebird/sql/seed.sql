/* What a new repository holds besides its record: the named roles (role 1
   is every user's role on a case open to all; 'External User' is the
   default role of new members) and the permission catalogue. */

INSERT INTO QVRole (rl_uid, rl_name, rl_type, rl_state) VALUES (1, 'Case Manager', 0, 0);
INSERT INTO QVRole (rl_uid, rl_name, rl_type, rl_state) VALUES (2, 'Power User', 0, 0);
INSERT INTO QVRole (rl_uid, rl_name, rl_type, rl_state) VALUES (3, 'Editor User', 0, 0);
INSERT INTO QVRole (rl_uid, rl_name, rl_type, rl_state) VALUES (4, 'Author User', 0, 0);
INSERT INTO QVRole (rl_uid, rl_name, rl_type, rl_state) VALUES (5, 'Reader User', 0, 0);
INSERT INTO QVRole (rl_uid, rl_name, rl_type, rl_state) VALUES (6, 'External User', 0, 1);
SET GENERATOR SEQ_ROLE_UID TO 6;

INSERT INTO QVPermission (pm_suid, pm_uid, pm_name, pm_state) VALUES ('TM', 'ADM', 'Administrative Privileges', 1);
INSERT INTO QVPermission (pm_suid, pm_uid, pm_name, pm_state) VALUES ('TM', 'PED', 'Power Editor', 1);
INSERT INTO QVPermission (pm_suid, pm_uid, pm_name, pm_state) VALUES ('TM', 'CXR', 'Replicate Case', 3);
INSERT INTO QVPermission (pm_suid, pm_uid, pm_name, pm_state) VALUES ('TM', 'AOM', 'Modify Annotations (others)', 0);
INSERT INTO QVPermission (pm_suid, pm_uid, pm_name, pm_state) VALUES ('TM', 'AOD', 'Delete Annotations (others)', 0);
INSERT INTO QVPermission (pm_suid, pm_uid, pm_name, pm_state) VALUES ('TM', 'HOD', 'Delete Attachments (others)', 0);
INSERT INTO QVPermission (pm_suid, pm_uid, pm_name, pm_state) VALUES ('TM', 'HOM', 'Modify Attachments (others)', 0);
INSERT INTO QVPermission (pm_suid, pm_uid, pm_name, pm_state) VALUES ('TM', 'IOD', 'Delete Issue Marks (others)', 0);
INSERT INTO QVPermission (pm_suid, pm_uid, pm_name, pm_state) VALUES ('TM', 'QOD', 'Delete Quick Marks (others)', 0);

INSERT INTO QVRolePermission (rp_rluid, rp_suid, rp_pmuid, rp_state)
  SELECT rl_uid, 'TM', 'AOM', 1 FROM QVRole
  WHERE rl_name IN ('Case Manager', 'Power User', 'Editor User');

COMMIT;
