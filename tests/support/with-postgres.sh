#!/usr/bin/env bash
# Runs a command with a private PostgreSQL server of its own:
#
#   tests/support/with-postgres.sh ctest -R data
#
# Initialises a cluster in a temporary folder (as the postgres user when run
# as root, trusting local connections, without syncing to disk), starts it on
# a free loopback port, exports PGHOST, PGPORT, PGUSER and PGDATABASE and
# CORVANE_REQUIRE_PG=1 (so tests that need the server fail rather than skip),
# runs the command and stops and removes the cluster afterwards, also when
# the command fails or is interrupted.  Exits with the command's status.
set -euo pipefail

bindir=""
for d in /usr/lib/postgresql/*/bin; do
  [ -x "$d/initdb" ] && bindir=$d
done
if [ -z "$bindir" ]; then
  if command -v initdb >/dev/null && command -v pg_ctl >/dev/null; then
    bindir=$(dirname "$(command -v initdb)")
  else
    echo "with-postgres.sh: PostgreSQL is not installed (scripts/deps.sh postgres)" >&2
    exit 2
  fi
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/corvane-pg.XXXXXX")
as_owner=()
if [ "$(id -u)" = 0 ]; then
  # The server refuses to run as root: the cluster belongs to postgres.
  chown postgres "$work"
  as_owner=(runuser -u postgres --)
fi
chmod 700 "$work"

cleanup() {
  local status=$?
  if [ -f "$work/data/postmaster.pid" ]; then
    "${as_owner[@]}" "$bindir/pg_ctl" -D "$work/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"${as_owner[@]}" "$bindir/initdb" -D "$work/data" -U postgres --auth=trust --no-sync \
  -E UTF8 --locale=C >"$work/initdb.log" 2>&1 || { cat "$work/initdb.log" >&2; exit 1; }

# A free loopback port: a random one nobody answers on; the server start
# is retried on another should it be taken in the meantime.
started=0
for attempt in 1 2 3 4 5 6 7 8; do
  port=$((20000 + RANDOM % 40000))
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then continue; fi
  if "${as_owner[@]}" "$bindir/pg_ctl" -D "$work/data" -w -t 60 -l "$work/server.log" \
       -o "-c listen_addresses=127.0.0.1 -p $port -k $work -c fsync=off -c full_page_writes=off" start >/dev/null; then
    started=1
    break
  fi
done
if [ "$started" != 1 ]; then
  echo "with-postgres.sh: the server did not start" >&2
  cat "$work/server.log" >&2 || true
  exit 1
fi

export PGHOST=127.0.0.1 PGPORT=$port PGUSER=postgres PGDATABASE=postgres CORVANE_REQUIRE_PG=1
"$@"
