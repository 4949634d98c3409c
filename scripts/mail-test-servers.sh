#!/usr/bin/env bash
# Private mail servers for the tests and benchmarks, all on 127.0.0.1: two Dovecot POP3 instances, one without TLS
# and one offering STLS, and the aiosmtpd SMTP servers of smtp-test-server.py (with and without STARTTLS, with
# various AUTH offers), which deliver into the same Maildirs. The TLS servers show a certificate from a test
# authority made here. Never touches /etc/dovecot.
#
#   mail-test-servers.sh start ENV_FILE   starts them and writes ENV_FILE (KEY=VALUE lines, read by the tests)
#   mail-test-servers.sh stop ENV_FILE    stops them by PID and removes everything start made
#
# Accounts are made by the tests themselves: a file "<root>/users/<name>" holding one passwd-file line
# ("name:{PLAIN}password::::::"), valid for POP3 and for SMTP AUTH, and a Maildir "<root>/mail/<name>" owned by
# MAIL_UID:MAIL_GID. The SMTP servers deliver to "<root>/mail/<local part of the recipient>".
# As root (as CI does), the mail belongs to the dedicated system user "zelmail", created when missing, since Dovecot
# refuses to run mail processes as root and aiosmtpd, started as root, would drop to nobody. As any other user,
# every server runs as that user, on the same high loopback ports.
# The servers read nothing from the checkout: what they need is copied into their own folder under /tmp, which the
# mail user can reach wherever the checkout lies (a private home, a 0700 temporary folder).
set -euo pipefail
# Dovecot lies in /usr/sbin, outside an ordinary user's PATH.
PATH=$PATH:/usr/sbin:/sbin

die() { echo "mail-test-servers: $*" >&2; exit 1; }

# N distinct free ports, held together while they are chosen.
free_ports() {
  /usr/bin/python3 -c '
import socket, sys
sockets = [socket.socket() for _ in range(int(sys.argv[1]))]
for s in sockets:
    s.bind(("127.0.0.1", 0))
print(" ".join(str(s.getsockname()[1]) for s in sockets))' "$1"
}

wait_for_port() {
  local port=$1 pid=$2 tries=0
  until (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || return 1
    tries=$((tries + 1))
    # A minute: Python and Dovecot start slowly on a machine busy several times over.
    [ "$tries" -ge 1200 ] && return 1
    sleep 0.05
  done
}

make_certificates() {
  local dir=$1
  openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=Zelmora test authority" \
    -keyout "$dir/ca.key" -out "$dir/ca.pem" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
    -keyout "$dir/server.key" -out "$dir/server.csr" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:smtp.zelmora.test\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
    >"$dir/server.ext"
  openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial -days 30 \
    -extfile "$dir/server.ext" -out "$dir/server.pem" 2>/dev/null
  chmod 644 "$dir/server.key"
}

# write_config NAME PORT SSL_LINES
write_config() {
  local name=$1 port=$2 ssl=$3 dir="$root/$1"
  mkdir -p "$dir/base" "$dir/state"
  cat >"$dir/dovecot.conf" <<EOF
protocols = pop3
listen = 127.0.0.1
base_dir = $dir/base
state_dir = $dir/state
log_path = $root/$name.log
info_log_path = $root/$name.log
auth_verbose = yes
auth_failure_delay = 0
disable_plaintext_auth = no
auth_mechanisms = plain login apop
default_login_user = $login_user
default_internal_user = $internal_user
default_internal_group = $internal_group
$ssl
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%n $root/users/%n
}
userdb {
  driver = static
  args = uid=$mail_uid gid=$mail_gid home=$root/mail/%n
}
mail_location = maildir:$root/mail/%n
pop3_uidl_format = %08Xu%08Xv
service pop3-login {
  inet_listener pop3 {
    address = 127.0.0.1
    port = $port
  }
  inet_listener pop3s {
    port = 0
  }
  chroot =
}
service imap-login {
  inet_listener imap {
    port = 0
  }
  inet_listener imaps {
    port = 0
  }
}
# No growing delay after the wrong-password tests: every login comes from 127.0.0.1.
service anvil {
  chroot =
  unix_listener anvil-auth-penalty {
    mode = 0
  }
}
EOF
}

start() {
  local env_file=$1
  [ -e "$env_file" ] && stop "$env_file"
  command -v dovecot >/dev/null || die "dovecot is not installed (scripts/install-deps.sh)"

  local as_mail_user=()
  if [ "$(id -u)" -eq 0 ]; then
    local mail_user=zelmail
    id -u "$mail_user" >/dev/null 2>&1 ||
      useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$mail_user"
    login_user=dovenull
    internal_user=dovecot
    internal_group=dovecot
    id -u "$login_user" >/dev/null 2>&1 || die "user $login_user missing: reinstall dovecot-core"
    mail_uid=$(id -u "$mail_user")
    mail_gid=$(id -g "$mail_user")
    as_mail_user=(setpriv --reuid="$mail_uid" --regid="$mail_gid" --init-groups)
  else
    # Dovecot runs unprivileged when every one of its users is the caller.
    login_user=$(id -un)
    internal_user=$login_user
    internal_group=$(id -gn)
    mail_uid=$(id -u)
    mail_gid=$(id -g)
  fi

  root=$(mktemp -d /tmp/zel-mail.XXXXXX)
  chmod 755 "$root"
  mkdir -p "$root/users" "$root/mail" "$root/certs" "$root/bin"
  chmod 755 "$root/users" "$root/certs" "$root/bin"
  install -m 644 "$(dirname "$0")/smtp-test-server.py" "$root/bin/smtp-test-server.py"
  chown -R "$mail_uid:$mail_gid" "$root/mail" "$root/bin"
  make_certificates "$root/certs"

  local plain_port tls_port smtp_plain smtp_plainonly smtp_noauth smtp_helo smtp_tls
  read -r plain_port tls_port smtp_plain smtp_plainonly smtp_noauth smtp_helo smtp_tls <<<"$(free_ports 7)"
  write_config plain "$plain_port" "ssl = no"
  write_config tls "$tls_port" "ssl = yes
ssl_cert = <$root/certs/server.pem
ssl_key = <$root/certs/server.key"

  # $! must be dovecot itself, so that stop can kill it by PID.
  dovecot -F -c "$root/plain/dovecot.conf" </dev/null >>"$root/plain.log" 2>&1 &
  local plain_pid=$!
  dovecot -F -c "$root/tls/dovecot.conf" </dev/null >>"$root/tls.log" 2>&1 &
  local tls_pid=$!

  # The SMTP servers write the mail and their authentication log as the mail user.
  touch "$root/smtp-auth.log"
  chown "$mail_uid:$mail_gid" "$root/smtp-auth.log"
  "${as_mail_user[@]}" /usr/bin/python3 "$root/bin/smtp-test-server.py" "$root" \
    "$root/certs/server.pem" "$root/certs/server.key" plain="$smtp_plain" plainonly="$smtp_plainonly" \
    noauth="$smtp_noauth" helo="$smtp_helo" tls="$smtp_tls" </dev/null >>"$root/smtp.log" 2>&1 &
  local smtp_pid=$!

  cat >"$env_file" <<EOF
ROOT=$root
PLAIN_PORT=$plain_port
TLS_PORT=$tls_port
CA_CERT=$root/certs/ca.pem
MAIL_UID=$mail_uid
MAIL_GID=$mail_gid
PLAIN_LOG=$root/plain.log
TLS_LOG=$root/tls.log
SMTP_PLAIN_PORT=$smtp_plain
SMTP_PLAINONLY_PORT=$smtp_plainonly
SMTP_NOAUTH_PORT=$smtp_noauth
SMTP_HELO_PORT=$smtp_helo
SMTP_TLS_PORT=$smtp_tls
SMTP_LOG=$root/smtp.log
PIDS=$plain_pid $tls_pid $smtp_pid
EOF
  if ! wait_for_port "$plain_port" "$plain_pid" || ! wait_for_port "$tls_port" "$tls_pid"; then
    cat "$root/plain.log" "$root/tls.log" >&2 || true
    stop "$env_file"
    die "Dovecot did not start"
  fi
  local port
  for port in "$smtp_plain" "$smtp_plainonly" "$smtp_noauth" "$smtp_helo" "$smtp_tls"; do
    if ! wait_for_port "$port" "$smtp_pid"; then
      cat "$root/smtp.log" >&2 || true
      stop "$env_file"
      die "the SMTP servers did not start"
    fi
  done
}

stop() {
  local env_file=$1
  [ -e "$env_file" ] || return 0
  local root pids
  root=$(sed -n 's/^ROOT=//p' "$env_file")
  pids=$(sed -n 's/^PIDS=//p' "$env_file")
  for pid in $pids; do
    kill -KILL "$pid" 2>/dev/null || true
  done
  case "$root" in
    /tmp/zel-mail.*) rm -rf "$root" ;;
  esac
  rm -f "$env_file"
}

[ $# -eq 2 ] || die "usage: $0 start|stop ENV_FILE"
case "$1" in
  start) start "$2" ;;
  stop) stop "$2" ;;
  *) die "usage: $0 start|stop ENV_FILE" ;;
esac
