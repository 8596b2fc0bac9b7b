#!/usr/bin/env bash
# Lays out the folder the server runs in, once: the executable, application.yaml, MySql/ and Redis/
# with links to Debian's MariaDB and Redis, a fresh MariaDB data folder holding db/schema.sql and
# db/seed.sql, and random secrets. Later runs refresh the executable and mend only what an older
# preparation lacked (the upload domain, the Redis password, MariaDB accounts without a password).
#   prepare_run_dir.sh RUN_DIR BUILD_DIR
set -euo pipefail

ROOT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUN_DIR="$1"
BUILD_DIR="$2"
MYSQL_DIR="$RUN_DIR/MySql"
REDIS_DIR="$RUN_DIR/Redis"

random_secret() { head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n'; }
yaml_value() { sed -n "/^$1:/,/^[a-z]/s/^  $2: *\"\\{0,1\\}\\([^\"]*\\)\"\\{0,1\\}$/\\1/p" "$RUN_DIR/application.yaml" | head -n1; }

mkdir -p "$RUN_DIR" "$MYSQL_DIR/bin" "$REDIS_DIR" "$RUN_DIR/upFiles" "$RUN_DIR/tempPic"
umask 077
install -m 0755 "$BUILD_DIR/backend/zdht" "$RUN_DIR/zdht"

ln -sfn /usr/sbin/mariadbd "$MYSQL_DIR/bin/mysqld"
ln -sfn /usr/bin/mariadb-dump "$MYSQL_DIR/bin/mysqldump"
ln -sfn /usr/bin/mariadb "$MYSQL_DIR/bin/mysql"
ln -sfn /usr/bin/redis-server "$REDIS_DIR/redis-server"

if [ ! -f "$RUN_DIR/application.yaml" ]; then
  sed -e "s/@MYSQL_PASSWORD@/$(random_secret)/" -e "s/@TOKEN_SECRET@/$(random_secret)/" \
    -e "s/@REDIS_PASSWORD@/$(random_secret)/" \
    "$ROOT_DIR/config/application.yaml.template" >"$RUN_DIR/application.yaml"
fi
# Without a password any local account could read and delete sign-in records and captcha
# answers. A folder prepared before Redis had one gets one now.
if [ -z "$(yaml_value redis password)" ] && ! grep -q '^requirepass ' "$REDIS_DIR/redis.conf" 2>/dev/null; then
  sed -i "/^redis:/,/^[a-z]/s/^  password: *\(\"\"\)\{0,1\}$/  password: \"$(random_secret)\"/" \
    "$RUN_DIR/application.yaml"
fi
# Uploads need an address; this machine's own is the one that works everywhere at first. A
# folder prepared before the domain was written gets it too.
if [ -z "$(yaml_value zdsoft domain)" ]; then
  sed -i "/^zdsoft:/,/^[a-z]/s/^  domain: *\(\"\"\)\{0,1\}$/  domain: \"localhost:$(yaml_value server port)\"/" \
    "$RUN_DIR/application.yaml"
fi
MYSQL_PORT="$(yaml_value mysql port)"
REDIS_PORT="$(yaml_value redis port)"
DB_NAME="$(yaml_value mysql database)"
DB_USER="$(yaml_value mysql username)"
DB_PASSWORD="$(yaml_value mysql password)"
REDIS_PASSWORD="$(yaml_value redis password)"

run_as_root_line=""
[ "$(id -u)" -eq 0 ] && run_as_root_line="user = root"

if [ ! -f "$MYSQL_DIR/my.ini" ]; then
  cat >"$MYSQL_DIR/my.ini" <<INI
[mysqld]
basedir = $MYSQL_DIR
datadir = $MYSQL_DIR/data
port = $MYSQL_PORT
bind-address = 127.0.0.1
socket = $MYSQL_DIR/mysqld.sock
pid-file = $MYSQL_DIR/mysqld.pid
log-error = $MYSQL_DIR/mysqld.err
lc-messages-dir = /usr/share/mysql
character-sets-dir = /usr/share/mysql/charsets
plugin-dir = /usr/lib/mysql/plugin
character-set-server = utf8mb4
collation-server = utf8mb4_general_ci
$run_as_root_line
INI
fi

if [ ! -f "$REDIS_DIR/redis.conf" ]; then
  cat >"$REDIS_DIR/redis.conf" <<CONF
port $REDIS_PORT
bind 127.0.0.1
daemonize no
dir $REDIS_DIR
save ""
appendonly no
CONF
fi
if [ -n "$REDIS_PASSWORD" ] && ! grep -q '^requirepass ' "$REDIS_DIR/redis.conf"; then
  echo "requirepass $REDIS_PASSWORD" >>"$REDIS_DIR/redis.conf"
fi
chmod 600 "$RUN_DIR/application.yaml" "$REDIS_DIR/redis.conf"

# Accounts that sign in without a password, found by the server itself (mariadb-install-db adds
# root at 127.0.0.1, ::1 and this host's name beside root@localhost, which gets a password here).
# Locked accounts and roles cannot sign in.
PASSWORDLESS_ACCOUNTS="SELECT CONCAT('DROP USER ', QUOTE(User), '@', QUOTE(Host), ';')
  FROM mysql.global_priv
  WHERE IFNULL(JSON_VALUE(Priv, '\$.authentication_string'), '') = ''
    AND IFNULL(JSON_VALUE(Priv, '\$.plugin'), 'mysql_native_password')
        IN ('mysql_native_password', 'mysql_old_password')
    AND IFNULL(JSON_VALUE(Priv, '\$.account_locked'), 'false') NOT IN ('1', 'true')
    AND IFNULL(JSON_VALUE(Priv, '\$.is_role'), 'false') NOT IN ('1', 'true')
    AND NOT (User = 'root' AND Host = 'localhost')"
SECURED_MARK="$MYSQL_DIR/accounts-secured"

# A temporary server on the socket only, for the changes below; stopped (cleanly) on exit.
start_temporary_server() {
  mariadbd --defaults-file="$MYSQL_DIR/my.ini" --skip-networking --socket="$MYSQL_DIR/prepare.sock" \
    --pid-file="$MYSQL_DIR/prepare.pid" &
  server_pid=$!
  trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    [ -S "$MYSQL_DIR/prepare.sock" ] && sql -e 'SELECT 1' >/dev/null 2>&1 && break
    sleep 0.2
  done
}

drop_passwordless_accounts() {
  sql -N -e "$PASSWORDLESS_ACCOUNTS" | sql
  touch "$SECURED_MARK"
}

if [ -d "$MYSQL_DIR/data/mysql" ]; then
  # A data folder prepared before the extra root accounts were dropped loses them now.
  if [ ! -f "$SECURED_MARK" ] && [ -f "$MYSQL_DIR/root.cnf" ]; then
    echo "Removing the MariaDB accounts without a password from $MYSQL_DIR/data ..."
    sql() { mariadb --defaults-file="$MYSQL_DIR/root.cnf" -S "$MYSQL_DIR/prepare.sock" "$@"; }
    start_temporary_server
    drop_passwordless_accounts
  fi
  exit 0
fi

echo "Preparing a fresh MariaDB data folder in $MYSQL_DIR/data ..."
install_user=()
[ "$(id -u)" -eq 0 ] && install_user=(--user=root)
# Its temporary tables beside the data: a MariaDB starting meanwhile clears those it finds in /tmp.
mariadb-install-db --no-defaults --datadir="$MYSQL_DIR/data" --tmpdir="$MYSQL_DIR" \
  "${install_user[@]}" --auth-root-authentication-method=normal --skip-test-db \
  >"$MYSQL_DIR/install.log" 2>&1

sql() { mariadb --no-defaults -S "$MYSQL_DIR/prepare.sock" -uroot "$@"; }
start_temporary_server

root_password="$(random_secret)"
admin_password="$(random_secret | head -c 16)"
admin_hash="$(printf '%s\n' "$admin_password" | "$BUILD_DIR/tools/zdht_hash_password")"
sql <<SQL
CREATE DATABASE \`$DB_NAME\` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
CREATE USER '$DB_USER'@'127.0.0.1' IDENTIFIED BY '$DB_PASSWORD';
CREATE USER '$DB_USER'@'localhost' IDENTIFIED BY '$DB_PASSWORD';
GRANT ALL PRIVILEGES ON \`$DB_NAME\`.* TO '$DB_USER'@'127.0.0.1';
GRANT ALL PRIVILEGES ON \`$DB_NAME\`.* TO '$DB_USER'@'localhost';
SQL
sql "$DB_NAME" <"$ROOT_DIR/db/schema.sql"
sql "$DB_NAME" <"$ROOT_DIR/db/seed.sql"
sql "$DB_NAME" -e "UPDATE sys_user SET password = '$admin_hash' WHERE user_id = 1"
drop_passwordless_accounts
sql -e "ALTER USER 'root'@'localhost' IDENTIFIED BY '$root_password'; FLUSH PRIVILEGES;"

printf '[client]\nuser = "root"\npassword = "%s"\n' "$root_password" >"$MYSQL_DIR/root.cnf"
printf 'admin\n%s\n' "$admin_password" >"$RUN_DIR/admin-password.txt"
chmod 600 "$MYSQL_DIR/root.cnf" "$RUN_DIR/admin-password.txt" "$RUN_DIR/application.yaml"
echo "The super user is admin; its first password is: $admin_password"
echo "(also kept in $RUN_DIR/admin-password.txt, readable only by you)"
