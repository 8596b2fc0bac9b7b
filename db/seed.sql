SET NAMES utf8mb4;
SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_AUTO_VALUE_ON_ZERO');

-- First rows of a new database. Every seeded row has an explicit id below the
-- AUTO_INCREMENT start of its table, so later rows never collide with them.
-- The tree roots have id 0, which needs NO_AUTO_VALUE_ON_ZERO above.

SET @seed_time = NOW();

-- Super user. The password column holds '!', which is no bcrypt hash and so
-- never verifies; the installation replaces it with the hash of a password
-- generated for the installation.
INSERT INTO sys_user (user_id, user_name, nick_name, email, phonenumber, sex, avatar,
                      password, login_ip, login_date, status, create_by, create_time,
                      update_by, update_time, remark)
VALUES (1, 'admin', '超级管理员', '', '', '0', '', '!', '', NULL, '0', 'admin', @seed_time,
        '', @seed_time, '超级管理员');

-- The super user's role.
INSERT INTO sys_role (role_id, role_name, role_sort, menu_check_strictly, status,
                      create_by, create_time, update_by, update_time, remark)
VALUES (1, '超级管理员', 1, 1, '0', 'admin', @seed_time, '', @seed_time, '超级管理员角色');

INSERT INTO sys_user_role (user_id, role_id) VALUES (1, 1);

-- Menu tree: directories (M) and pages (C). Component values name the client's
-- views; buttons (F) below carry the permission strings.
INSERT INTO sys_menu (menu_id, menu_name, parent_id, order_num, path, component, query,
                      route_name, is_frame, is_cache, menu_type, visible, perms, icon,
                      status, create_by, create_time, update_by, update_time, remark)
VALUES
  (1, '系统管理', 0, 1, 'system', '', '', '', 1, 0, 'M', '0', '', 'system', '0', 'admin', @seed_time, '', @seed_time, '系统管理目录'),
  (2, '合同管理', 0, 2, 'files', '', '', '', 1, 0, 'M', '0', '', 'documentation', '0', 'admin', @seed_time, '', @seed_time, '合同管理目录'),
  (3, '基础设置', 0, 3, 'baseset', '', '', '', 1, 0, 'M', '0', '', 'component', '0', 'admin', @seed_time, '', @seed_time, '基础设置目录'),
  (4, '统计报表', 0, 4, 'chart', '', '', '', 1, 0, 'M', '0', '', 'chart', '0', 'admin', @seed_time, '', @seed_time, '统计报表目录'),
  (5, '数据维护', 0, 5, 'database', '', '', '', 1, 0, 'M', '0', '', 'server', '0', 'admin', @seed_time, '', @seed_time, '数据维护目录'),
  (6, '软件信息', 0, 6, 'softinfo', '', '', '', 1, 0, 'M', '0', '', 'guide', '0', 'admin', @seed_time, '', @seed_time, '软件信息目录'),
  (7, '我的消息', 0, 7, 'myannountcement', 'system/myannountcement/index', '', '', 1, 0, 'C', '0', '', 'message', '0', 'admin', @seed_time, '', @seed_time, '个人通告消息收件箱'),
  (100, '用户管理', 1, 1, 'user', 'system/user/index', '', '', 1, 0, 'C', '0', '', 'user', '0', 'admin', @seed_time, '', @seed_time, '用户管理菜单'),
  (101, '角色管理', 1, 2, 'role', 'system/role/index', '', '', 1, 0, 'C', '0', '', 'peoples', '0', 'admin', @seed_time, '', @seed_time, '角色管理菜单'),
  (102, '保留菜单', 1, 99, 'reserved', '', '', '', 1, 0, 'C', '1', '', '#', '1', 'admin', @seed_time, '', @seed_time, '保留项：不出现在任何用户的导航中'),
  (103, '菜单管理', 1, 3, 'menu', 'system/menu/index', '', '', 1, 0, 'C', '0', '', 'tree-table', '0', 'admin', @seed_time, '', @seed_time, '菜单管理菜单'),
  (104, '通告消息', 1, 4, 'annountcement', 'system/annountcement/index', '', '', 1, 0, 'C', '0', '', 'message', '0', 'admin', @seed_time, '', @seed_time, '通告消息菜单'),
  (105, '在线用户', 1, 5, 'onlineuser', 'system/onlineuser/index', '', '', 1, 0, 'C', '0', '', 'online', '0', 'admin', @seed_time, '', @seed_time, '在线用户菜单'),
  (106, '日志管理', 1, 6, 'log', '', '', '', 1, 0, 'M', '0', '', 'log', '0', 'admin', @seed_time, '', @seed_time, '日志管理目录'),
  (107, '登录日志', 106, 1, 'logininfor', 'system/logininfor/index', '', '', 1, 0, 'C', '0', '', 'logininfor', '0', 'admin', @seed_time, '', @seed_time, '登录日志菜单'),
  (108, '操作日志', 106, 2, 'operlog', 'system/operlog/index', '', '', 1, 0, 'C', '0', '', 'form', '0', 'admin', @seed_time, '', @seed_time, '操作日志菜单'),
  (109, '其它参数设置', 1, 7, 'others', 'system/others/index', '', '', 1, 0, 'C', '0', '', 'edit', '0', 'admin', @seed_time, '', @seed_time, '系统设置菜单'),
  (200, '合同资料', 2, 1, 'contract', 'files/contract/index', '', '', 1, 0, 'C', '0', '', 'documentation', '0', 'admin', @seed_time, '', @seed_time, '合同资料菜单'),
  (201, '往来单位', 2, 2, 'partnerManagement', 'files/partnerManagement/index', '', '', 1, 0, 'C', '0', '', 'peoples', '0', 'admin', @seed_time, '', @seed_time, '往来单位菜单'),
  (300, '合同状态', 3, 1, 'status', 'baseset/status/index', '', '', 1, 0, 'C', '0', '', 'list', '0', 'admin', @seed_time, '', @seed_time, '合同状态菜单'),
  (301, '合同形式', 3, 2, 'form', 'baseset/form/index', '', '', 1, 0, 'C', '0', '', 'form', '0', 'admin', @seed_time, '', @seed_time, '合同形式菜单'),
  (302, '执行方式', 3, 3, 'performance', 'baseset/performance/index', '', '', 1, 0, 'C', '0', '', 'skill', '0', 'admin', @seed_time, '', @seed_time, '执行方式菜单'),
  (303, '货币类型', 3, 4, 'currencytype', 'baseset/currencytype/index', '', '', 1, 0, 'C', '0', '', 'money', '0', 'admin', @seed_time, '', @seed_time, '货币类型菜单'),
  (304, '结算方式', 3, 5, 'payment', 'baseset/payment/index', '', '', 1, 0, 'C', '0', '', 'shopping', '0', 'admin', @seed_time, '', @seed_time, '结算方式菜单'),
  (305, '责任人', 3, 6, 'liableParty', 'baseset/liableParty/index', '', '', 1, 0, 'C', '0', '', 'user', '0', 'admin', @seed_time, '', @seed_time, '责任人菜单'),
  (306, '业务员', 3, 7, 'salesperson', 'baseset/salesperson/index', '', '', 1, 0, 'C', '0', '', 'people', '0', 'admin', @seed_time, '', @seed_time, '业务员菜单'),
  (307, '合同分类', 3, 8, 'category', 'baseset/category/index', '', '', 1, 0, 'C', '0', '', 'tree', '0', 'admin', @seed_time, '', @seed_time, '合同分类菜单'),
  (308, '责任部门', 3, 9, 'liableDepartment', 'baseset/liableDepartment/index', '', '', 1, 0, 'C', '0', '', 'tree', '0', 'admin', @seed_time, '', @seed_time, '责任部门菜单'),
  (309, '往来单位分类', 3, 10, 'partner', 'baseset/partner/index', '', '', 1, 0, 'C', '0', '', 'tree', '0', 'admin', @seed_time, '', @seed_time, '往来单位分类菜单'),
  (310, '项目分类', 3, 11, 'projectType', 'baseset/projectType/index', '', '', 1, 0, 'C', '0', '', 'tree', '0', 'admin', @seed_time, '', @seed_time, '项目分类菜单'),
  (311, '自定义字段', 3, 12, 'customField', 'baseset/customField/index', '', '', 1, 0, 'C', '0', '', 'edit', '0', 'admin', @seed_time, '', @seed_time, '自定义字段菜单'),
  (400, '合同统计图表', 4, 1, 'contractCount', 'chart/contractCount/index', '', '', 1, 0, 'C', '0', '', 'chart', '0', 'admin', @seed_time, '', @seed_time, '合同统计图表菜单'),
  (401, '合同收付款明细', 4, 2, 'paymentInfo', 'chart/paymentInfo/index', '', '', 1, 0, 'C', '0', '', 'money', '0', 'admin', @seed_time, '', @seed_time, '合同收付款明细菜单'),
  (402, '合同执行情况明细', 4, 3, 'executionInfo', 'chart/executionInfo/index', '', '', 1, 0, 'C', '0', '', 'list', '0', 'admin', @seed_time, '', @seed_time, '合同执行情况明细菜单'),
  (403, '合同变更情况明细', 4, 4, 'amendmentInfo', 'chart/amendmentInfo/index', '', '', 1, 0, 'C', '0', '', 'list', '0', 'admin', @seed_time, '', @seed_time, '合同变更情况明细菜单'),
  (404, '合同违约情况明细', 4, 5, 'breachInfo', 'chart/breachInfo/index', '', '', 1, 0, 'C', '0', '', 'list', '0', 'admin', @seed_time, '', @seed_time, '合同违约情况明细菜单'),
  (405, '合同索赔情况明细', 4, 6, 'claimInfo', 'chart/claimInfo/index', '', '', 1, 0, 'C', '0', '', 'list', '0', 'admin', @seed_time, '', @seed_time, '合同索赔情况明细菜单'),
  (406, '合同收付款汇总', 4, 7, 'paymentSum', 'chart/paymentSum/index', '', '', 1, 0, 'C', '0', '', 'money', '0', 'admin', @seed_time, '', @seed_time, '合同收付款汇总菜单'),
  (407, '往来单位收付款汇总', 4, 8, 'partnerSum', 'chart/partnerSum/index', '', '', 1, 0, 'C', '0', '', 'peoples', '0', 'admin', @seed_time, '', @seed_time, '往来单位收付款汇总菜单'),
  (408, '业务员业绩汇总', 4, 9, 'salespersonSum', 'chart/salespersonSum/index', '', '', 1, 0, 'C', '0', '', 'people', '0', 'admin', @seed_time, '', @seed_time, '业务员业绩汇总菜单'),
  (409, '合同提醒', 4, 10, 'contractRemind', 'chart/contractRemind/index', '', '', 1, 0, 'C', '0', '', 'date', '0', 'admin', @seed_time, '', @seed_time, '合同提醒菜单'),
  (500, '数据备份', 5, 1, 'databackup', 'database/databackup/index', '', '', 1, 0, 'C', '0', '', 'download', '0', 'admin', @seed_time, '', @seed_time, '数据备份菜单'),
  (501, '数据恢复', 5, 2, 'datarestore', 'database/datarestore/index', '', '', 1, 0, 'C', '0', '', 'upload', '0', 'admin', @seed_time, '', @seed_time, '数据恢复菜单'),
  (502, '数据清除', 5, 3, 'dataclear', 'database/dataclear/index', '', '', 1, 0, 'C', '0', '', 'clipboard', '0', 'admin', @seed_time, '', @seed_time, '数据清除菜单'),
  (600, '关于软件', 6, 1, 'about', 'softinfo/about/index', '', '', 1, 0, 'C', '0', '', 'question', '0', 'admin', @seed_time, '', @seed_time, '关于软件菜单');

-- Buttons: one row per permission string that a route gate or the client names.
INSERT INTO sys_menu (menu_id, menu_name, parent_id, order_num, path, component, query,
                      route_name, is_frame, is_cache, menu_type, visible, perms, icon,
                      status, create_by, create_time, update_by, update_time, remark)
VALUES
  (1000, '用户查询', 100, 1, '', '', '', '', 1, 0, 'F', '0', 'system:user:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1001, '用户新增', 100, 2, '', '', '', '', 1, 0, 'F', '0', 'system:user:add', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1002, '用户修改', 100, 3, '', '', '', '', 1, 0, 'F', '0', 'system:user:edit', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1003, '用户删除', 100, 4, '', '', '', '', 1, 0, 'F', '0', 'system:user:remove', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1004, '用户导出', 100, 5, '', '', '', '', 1, 0, 'F', '0', 'system:user:export', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1005, '用户导入', 100, 6, '', '', '', '', 1, 0, 'F', '0', 'system:user:import', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1006, '重置密码', 100, 7, '', '', '', '', 1, 0, 'F', '0', 'system:user:resetPwd', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1007, '修改密码', 100, 8, '', '', '', '', 1, 0, 'F', '0', 'system:user:editPwd', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1008, '分配角色', 100, 9, '', '', '', '', 1, 0, 'F', '0', 'system:user:role', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1020, '角色查询', 101, 1, '', '', '', '', 1, 0, 'F', '0', 'system:role:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1021, '角色新增', 101, 2, '', '', '', '', 1, 0, 'F', '0', 'system:role:add', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1022, '角色修改', 101, 3, '', '', '', '', 1, 0, 'F', '0', 'system:role:edit', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1023, '角色删除', 101, 4, '', '', '', '', 1, 0, 'F', '0', 'system:role:remove', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1024, '角色导出', 101, 5, '', '', '', '', 1, 0, 'F', '0', 'system:role:export', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1025, '分配用户', 101, 6, '', '', '', '', 1, 0, 'F', '0', 'system:role:user', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1040, '菜单查询', 103, 1, '', '', '', '', 1, 0, 'F', '0', 'system:menu:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1041, '菜单新增', 103, 2, '', '', '', '', 1, 0, 'F', '0', 'system:menu:add', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1042, '菜单修改', 103, 3, '', '', '', '', 1, 0, 'F', '0', 'system:menu:edit', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1043, '菜单删除', 103, 4, '', '', '', '', 1, 0, 'F', '0', 'system:menu:remove', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1060, '通告查询', 104, 1, '', '', '', '', 1, 0, 'F', '0', 'system:annountcement:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1061, '通告新增', 104, 2, '', '', '', '', 1, 0, 'F', '0', 'system:annountcement:add', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1062, '通告修改', 104, 3, '', '', '', '', 1, 0, 'F', '0', 'system:annountcement:edit', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1063, '通告删除', 104, 4, '', '', '', '', 1, 0, 'F', '0', 'system:annountcement:remove', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1064, '通告导出', 104, 5, '', '', '', '', 1, 0, 'F', '0', 'system:annountcement:export', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1065, '通告发布', 104, 6, '', '', '', '', 1, 0, 'F', '0', 'system:annountcement:release', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1066, '通告撤销', 104, 7, '', '', '', '', 1, 0, 'F', '0', 'system:annountcement:doReovke', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1080, '在线查询', 105, 1, '', '', '', '', 1, 0, 'F', '0', 'system:onlineuser:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1081, '强制退出', 105, 2, '', '', '', '', 1, 0, 'F', '0', 'system:onlineuser:forceLogout', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1090, '登录查询', 107, 1, '', '', '', '', 1, 0, 'F', '0', 'system:logininfor:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1091, '登录删除', 107, 2, '', '', '', '', 1, 0, 'F', '0', 'system:logininfor:remove', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1092, '登录导出', 107, 3, '', '', '', '', 1, 0, 'F', '0', 'system:logininfor:export', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1093, '账户解锁', 107, 4, '', '', '', '', 1, 0, 'F', '0', 'system:logininfor:unlock', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1100, '操作查询', 108, 1, '', '', '', '', 1, 0, 'F', '0', 'system:operlog:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1101, '操作删除', 108, 2, '', '', '', '', 1, 0, 'F', '0', 'system:operlog:remove', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (1102, '日志导出', 108, 3, '', '', '', '', 1, 0, 'F', '0', 'system:operlog:export', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2000, '合同查询', 200, 1, '', '', '', '', 1, 0, 'F', '0', 'files:contract:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2001, '合同查看', 200, 2, '', '', '', '', 1, 0, 'F', '0', 'files:contract:view', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2002, '合同新增', 200, 3, '', '', '', '', 1, 0, 'F', '0', 'files:contract:add', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2003, '合同复制新增', 200, 4, '', '', '', '', 1, 0, 'F', '0', 'files:contract:addcopy', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2004, '合同修改', 200, 5, '', '', '', '', 1, 0, 'F', '0', 'files:contract:edit', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2005, '合同删除', 200, 6, '', '', '', '', 1, 0, 'F', '0', 'files:contract:delete', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2006, '合同导出', 200, 7, '', '', '', '', 1, 0, 'F', '0', 'files:contract:export', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2007, '合同导入', 200, 8, '', '', '', '', 1, 0, 'F', '0', 'files:contract:import', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2008, '合同打印', 200, 9, '', '', '', '', 1, 0, 'F', '0', 'files:contract:print', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2009, '合同列设置', 200, 10, '', '', '', '', 1, 0, 'F', '0', 'files:contract:table', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2010, '变更新增', 200, 11, '', '', '', '', 1, 0, 'F', '0', 'files:amendment:add', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2011, '变更修改', 200, 12, '', '', '', '', 1, 0, 'F', '0', 'files:amendment:edit', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2012, '变更删除', 200, 13, '', '', '', '', 1, 0, 'F', '0', 'files:amendment:delete', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2013, '变更导出', 200, 14, '', '', '', '', 1, 0, 'F', '0', 'files:amendment:export', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2014, '违约新增', 200, 15, '', '', '', '', 1, 0, 'F', '0', 'files:breach:add', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2015, '违约修改', 200, 16, '', '', '', '', 1, 0, 'F', '0', 'files:breach:edit', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2016, '违约删除', 200, 17, '', '', '', '', 1, 0, 'F', '0', 'files:breach:delete', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2017, '违约导出', 200, 18, '', '', '', '', 1, 0, 'F', '0', 'files:breach:export', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2018, '索赔新增', 200, 19, '', '', '', '', 1, 0, 'F', '0', 'files:claim:add', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2019, '索赔修改', 200, 20, '', '', '', '', 1, 0, 'F', '0', 'files:claim:edit', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2020, '索赔删除', 200, 21, '', '', '', '', 1, 0, 'F', '0', 'files:claim:delete', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2021, '索赔导出', 200, 22, '', '', '', '', 1, 0, 'F', '0', 'files:claim:export', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2022, '执行新增', 200, 23, '', '', '', '', 1, 0, 'F', '0', 'files:execution:add', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2023, '执行修改', 200, 24, '', '', '', '', 1, 0, 'F', '0', 'files:execution:edit', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2024, '执行删除', 200, 25, '', '', '', '', 1, 0, 'F', '0', 'files:execution:delete', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2025, '执行导出', 200, 26, '', '', '', '', 1, 0, 'F', '0', 'files:execution:export', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2026, '收付款新增', 200, 27, '', '', '', '', 1, 0, 'F', '0', 'files:payment:add', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2027, '收付款修改', 200, 28, '', '', '', '', 1, 0, 'F', '0', 'files:payment:edit', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2028, '收付款删除', 200, 29, '', '', '', '', 1, 0, 'F', '0', 'files:payment:delete', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2029, '收付款导出', 200, 30, '', '', '', '', 1, 0, 'F', '0', 'files:payment:export', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2100, '单位查询', 201, 1, '', '', '', '', 1, 0, 'F', '0', 'files:partnerManagement:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2101, '单位新增', 201, 2, '', '', '', '', 1, 0, 'F', '0', 'files:partnerManagement:add', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2102, '单位修改', 201, 3, '', '', '', '', 1, 0, 'F', '0', 'files:partnerManagement:edit', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2103, '单位删除', 201, 4, '', '', '', '', 1, 0, 'F', '0', 'files:partnerManagement:delete', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2104, '单位导出', 201, 5, '', '', '', '', 1, 0, 'F', '0', 'files:partnerManagement:export', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (2105, '单位导入', 201, 6, '', '', '', '', 1, 0, 'F', '0', 'files:partnerManagement:import', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (3000, '合同状态查询', 300, 1, '', '', '', '', 1, 0, 'F', '0', 'baseset:status:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (3010, '合同形式查询', 301, 1, '', '', '', '', 1, 0, 'F', '0', 'baseset:form:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (3020, '执行方式查询', 302, 1, '', '', '', '', 1, 0, 'F', '0', 'baseset:performance:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (3030, '货币类型查询', 303, 1, '', '', '', '', 1, 0, 'F', '0', 'baseset:currencytype:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (3040, '结算方式查询', 304, 1, '', '', '', '', 1, 0, 'F', '0', 'baseset:payment:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (3050, '责任人查询', 305, 1, '', '', '', '', 1, 0, 'F', '0', 'baseset:liableParty:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (3060, '业务员查询', 306, 1, '', '', '', '', 1, 0, 'F', '0', 'baseset:salesperson:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (3070, '合同分类查询', 307, 1, '', '', '', '', 1, 0, 'F', '0', 'baseset:category:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (3080, '责任部门查询', 308, 1, '', '', '', '', 1, 0, 'F', '0', 'baseset:liableDepartment:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (3090, '往来单位分类查询', 309, 1, '', '', '', '', 1, 0, 'F', '0', 'baseset:partner:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (3100, '项目分类查询', 310, 1, '', '', '', '', 1, 0, 'F', '0', 'baseset:projectType:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (3110, '自定义字段查询', 311, 1, '', '', '', '', 1, 0, 'F', '0', 'baseset:customField:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (4010, '明细查询', 401, 1, '', '', '', '', 1, 0, 'F', '0', 'chart:paymentInfo:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (4011, '明细导出', 401, 2, '', '', '', '', 1, 0, 'F', '0', 'chart:paymentInfo:export', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (4020, '明细查询', 402, 1, '', '', '', '', 1, 0, 'F', '0', 'chart:executionInfo:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (4021, '明细导出', 402, 2, '', '', '', '', 1, 0, 'F', '0', 'chart:executionInfo:export', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (4030, '明细查询', 403, 1, '', '', '', '', 1, 0, 'F', '0', 'chart:amendmentInfo:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (4031, '明细导出', 403, 2, '', '', '', '', 1, 0, 'F', '0', 'chart:amendmentInfo:export', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (4040, '明细查询', 404, 1, '', '', '', '', 1, 0, 'F', '0', 'chart:breachInfo:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (4041, '明细导出', 404, 2, '', '', '', '', 1, 0, 'F', '0', 'chart:breachInfo:export', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (4050, '明细查询', 405, 1, '', '', '', '', 1, 0, 'F', '0', 'chart:claimInfo:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (4051, '明细导出', 405, 2, '', '', '', '', 1, 0, 'F', '0', 'chart:claimInfo:export', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (4060, '汇总查询', 406, 1, '', '', '', '', 1, 0, 'F', '0', 'chart:paymentSum:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (4061, '汇总导出', 406, 2, '', '', '', '', 1, 0, 'F', '0', 'chart:paymentSum:export', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (4070, '汇总导出', 407, 1, '', '', '', '', 1, 0, 'F', '0', 'chart:partnerSum:export', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (4080, '汇总导出', 408, 1, '', '', '', '', 1, 0, 'F', '0', 'chart:salespersonSum:export', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (4090, '提醒查询', 409, 1, '', '', '', '', 1, 0, 'F', '0', 'chart:contractRemind:list', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (4091, '提醒导出', 409, 2, '', '', '', '', 1, 0, 'F', '0', 'chart:contractRemind:export', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (5000, '备份文件管理', 500, 1, '', '', '', '', 1, 0, 'F', '0', 'database:databackup:view', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (5001, '自动备份设置', 500, 2, '', '', '', '', 1, 0, 'F', '0', 'database:databackup:autoset', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (5002, '立即备份', 500, 3, '', '', '', '', 1, 0, 'F', '0', 'database:databackup:backup', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (5010, '恢复数据', 501, 1, '', '', '', '', 1, 0, 'F', '0', 'database:datarestore:restore', '#', '0', 'admin', @seed_time, '', @seed_time, ''),
  (5020, '清除数据', 502, 1, '', '', '', '', 1, 0, 'F', '0', 'database:dataclear:clear', '#', '0', 'admin', @seed_time, '', @seed_time, '');

-- Role 1 holds every menu entry.
INSERT INTO sys_role_menu (role_id, menu_id)
SELECT 1, menu_id FROM sys_menu ORDER BY menu_id;

-- Column display rows of the contract list: every contract column once, with
-- unique titles and consecutive places. The custom fields carry the titles of
-- custom_field_set.
INSERT INTO fieldshow (id, t_name, field_name, f_name, is_show, f_width, index_id, align)
VALUES
  (1, 'contract', 'htbh', '合同编号', 1, 160, 1, 'center'),
  (2, 'contract', 'htmc', '合同名称', 1, 200, 2, 'left'),
  (3, 'contract', 'htfl', '合同分类', 1, 140, 3, 'center'),
  (4, 'contract', 'sfklx', '收付类型', 1, 100, 4, 'center'),
  (5, 'contract', 'htje', '合同金额', 1, 130, 5, 'right'),
  (6, 'contract', 'money_type', '货币类型', 1, 100, 6, 'center'),
  (7, 'contract', 'jsfs', '结算方式', 1, 100, 7, 'center'),
  (8, 'contract', 'htqdrq', '签订日期', 1, 110, 8, 'center'),
  (9, 'contract', 'htzt', '合同状态', 1, 100, 9, 'center'),
  (10, 'contract', 'ssxm', '所属项目', 1, 140, 10, 'center'),
  (11, 'contract', 'htxs', '合同形式', 1, 100, 11, 'center'),
  (12, 'contract', 'htzxfs', '执行方式', 1, 100, 12, 'center'),
  (13, 'contract', 'zrbm', '责任部门', 1, 120, 13, 'center'),
  (14, 'contract', 'zrr', '责任人', 1, 100, 14, 'center'),
  (15, 'contract', 'htbd', '合同标的', 1, 160, 15, 'left'),
  (16, 'contract', 'start_date', '开始日期', 1, 110, 16, 'center'),
  (17, 'contract', 'end_date', '结束日期', 1, 110, 17, 'center'),
  (18, 'contract', 'htjf', '合同甲方', 1, 180, 18, 'left'),
  (19, 'contract', 'htjf_fzr', '甲方负责人', 1, 110, 19, 'center'),
  (20, 'contract', 'htyf', '合同乙方', 1, 180, 20, 'left'),
  (21, 'contract', 'htyf_fzr', '乙方负责人', 1, 110, 21, 'center'),
  (22, 'contract', 'htzynr', '合同主要内容', 1, 200, 22, 'left'),
  (23, 'contract', 'htycqk', '合同异常情况', 1, 160, 23, 'left'),
  (24, 'contract', 'swhtwz', '实物合同位置', 1, 140, 24, 'center'),
  (25, 'contract', 'htsfgd', '合同是否归档', 1, 110, 25, 'center'),
  (26, 'contract', 'ywy', '业务员', 1, 100, 26, 'center'),
  (27, 'contract', 'htlrrq', '录入日期', 1, 110, 27, 'center'),
  (28, 'contract', 'lrr', '录入人', 1, 100, 28, 'center'),
  (29, 'contract', 'xgr', '修改人', 1, 100, 29, 'center'),
  (30, 'contract', 'htxgrq', '修改日期', 1, 110, 30, 'center'),
  (31, 'contract', 'remarks', '备注信息', 1, 160, 31, 'left'),
  (32, 'contract', 'zdy1', '自定义1', 1, 120, 32, 'center'),
  (33, 'contract', 'zdy2', '自定义2', 1, 120, 33, 'center'),
  (34, 'contract', 'zdy3', '自定义3', 1, 120, 34, 'center'),
  (35, 'contract', 'zdy4', '自定义4', 1, 120, 35, 'center'),
  (36, 'contract', 'zdy5', '自定义5', 1, 120, 36, 'center'),
  (37, 'contract', 'zdy6', '自定义6', 1, 120, 37, 'center');

-- Titles of the six custom contract fields (default and current).
INSERT INTO custom_field_set (id, field_name, old_name, new_name)
VALUES
  (1, 'zdy1', '自定义1', '自定义1'),
  (2, 'zdy2', '自定义2', '自定义2'),
  (3, 'zdy3', '自定义3', '自定义3'),
  (4, 'zdy4', '自定义4', '自定义4'),
  (5, 'zdy5', '自定义5', '自定义5'),
  (6, 'zdy6', '自定义6', '自定义6');

-- Roots of the four lookup trees: id 0, pid -1, no children yet.
INSERT INTO contract_category_set (id, category_name, pyjm, pid, haschild) VALUES (0, '合同分类', 'HTFL', -1, 0);
INSERT INTO liable_department_set (id, depart_name, pyjm, pid, haschild) VALUES (0, '责任部门', 'ZRBM', -1, 0);
INSERT INTO partner_category_set (id, partner_name, pyjm, pid, haschild) VALUES (0, '往来单位分类', 'WLDWFL', -1, 0);
INSERT INTO project_type_set (id, type_name, pyjm, pid, haschild) VALUES (0, '项目分类', 'XMFL', -1, 0);

-- The settings row with its default values; no backup has run yet.
INSERT INTO baseset (id, partner_left_width, wldwid_length, wldwid_is_add, htid_add, sfkid_add,
                     htbgid_add, htwyid_add, htspid_add, httx_alert, httx_days, last_back_date,
                     is_auto_back_every_day, is_auto_back_every_week, time_of_every_day_backup,
                     time_of_every_week_backup, week_of_every_week_backup, isPic,
                     background_picurl, is_nick_name, is_reminder_loginfo, loginfo_number,
                     is_reminder_operinfo, oper_number)
VALUES (1, 16, 4, 0, 1, 1, 1, 1, 1, 0, 10, NULL, 0, 0, '', '', '', 0, '', 0, 1, 50, 1, 50);
