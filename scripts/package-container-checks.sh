#!/usr/bin/env bash
# Run by scripts/package.sh inside a throwaway container booted with systemd: installs
# /root/plinvard.deb and takes the service through what a shop's technician does, printing
# each step's evidence. The last line is "ALL CONTAINER CHECKS PASSED" or the failed check.
set -uo pipefail
failed=0
step() { echo; echo "== $*"; }
check() { # check DESCRIPTION COMMAND...: runs the command, records a failure
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=1; fi
}
status_line() { systemctl show -p StatusText --value plinvard; }
status_has() { grep -q -- "$1" <<<"$(status_line)"; }
wait_for() { # wait_for SECONDS COMMAND...
  local limit=$1
  shift
  for _ in $(seq $((limit * 10))); do "$@" && return 0; sleep 0.1; done
  return 1
}
answer() { plinvard-terminal --port 1001 --send "$1" --timeout 5 --ascii >/tmp/answer.txt 2>&1; }

step "install"
dpkg -i /root/plinvard.deb
check "enabled at the first install" test "$(systemctl is-enabled plinvard)" = enabled
check "active" wait_for 20 systemctl is-active -q plinvard
systemctl status --no-pager plinvard | head -12
check "status names the port and the table" \
  grep -q "^Listening on port 1001, 32 terminals, table /usr/share/plinvard/produtos.txt (12 lines)$" \
  <<<"$(status_line)"
check "a terminal is answered" answer 7891000100103
head -3 /tmp/answer.txt

step "a table of the shop's own, applied by a reload"
cp /usr/share/plinvard/produtos.txt /var/lib/plinvard/produtos.txt
printf '1234567890123;PRODUTO NOVO;100;;\r\n' >>/var/lib/plinvard/produtos.txt
sed -i 's|^Tabela=.*|Tabela=/var/lib/plinvard/produtos.txt|' /var/lib/plinvard/Configuracao.ini
main_pid=$(systemctl show -p MainPID --value plinvard)
systemctl reload plinvard
check "reloaded" wait_for 10 status_has "(13 lines)"
status_line
check "same process after the reload" test "$(systemctl show -p MainPID --value plinvard)" = "$main_pid"
check "the new product is answered" answer 1234567890123

step "a table the service cannot see"
sed -i 's|^Tabela=.*|Tabela=/root/produtos.txt|' /var/lib/plinvard/Configuracao.ini
systemctl restart plinvard
check "active though nothing listens" systemctl is-active -q plinvard
status_line
check "the status says why and what to do" \
  grep -q "^NOT listening: table /root/produtos.txt missing (the service cannot see" <<<"$(status_line)"
journalctl -u plinvard -p warning -b --no-pager -o short-monotonic | tail -4
check "journalctl -p err shows it" grep -q "NOT listening" \
  <<<"$(journalctl -u plinvard -p err -b --no-pager)"
sed -i 's|^Tabela=.*|Tabela=/var/lib/plinvard/produtos.txt|' /var/lib/plinvard/Configuracao.ini
systemctl reload plinvard
check "a reload that finds the table opens the port" wait_for 10 status_has "^Listening on port 1001"
check "answered again" answer 7891000100103

step "the port is taken: its own exit code"
mkdir -p /tmp/second
printf '[Programa]\r\nPorta=1001\r\n[Sistema_Pesquisa]\r\nTipo=0\r\nTabela=/usr/share/plinvard/produtos.txt\r\n' \
  >/tmp/second/Configuracao.ini
timeout 20 plinvard --headless --folder /tmp/second >/tmp/second.log 2>&1
code=$?
cat /tmp/second.log | tail -1
check "a second server exits with 75 (port taken)" test "$code" = 75

step "kill: restarted by systemd"
old_pid=$(systemctl show -p MainPID --value plinvard)
systemctl kill -s KILL plinvard
check "restarted with a new process" wait_for 15 bash -c \
  "systemctl is-active -q plinvard && [ \"\$(systemctl show -p MainPID --value plinvard)\" != $old_pid ] && [ \"\$(systemctl show -p MainPID --value plinvard)\" != 0 ]"
check "answered after the restart" wait_for 10 answer 7891000100103

step "the program folder outside the service"
runuser -u nobody -- env HOME=/tmp/nobody plinvard --help | grep "In use"
check "a normal user's folder is its data folder" grep -q "In use: /tmp/nobody/.local/share/plinvard/" \
  <<<"$(runuser -u nobody -- env HOME=/tmp/nobody plinvard --help)"
check "root's lookup reads the service's settings" grep -q "^1234567890123;PRODUTO NOVO;100;" \
  <<<"$(plinvard --lookup 1234567890123)"
check "no program file in /usr/bin" test -z "$(ls -d /usr/bin/Telas /usr/bin/Language \
  /usr/bin/Configuracao.ini /usr/bin/Consultas.db /usr/bin/Produtos.txt 2>/dev/null)"

step "security"
systemd-analyze security plinvard --no-pager | tail -1

step "disabled by the administrator, then reinstalled"
systemctl disable --now plinvard
dpkg -i /root/plinvard.deb >/dev/null
check "stays disabled" test "$(systemctl is-enabled plinvard)" = disabled
check "stays stopped" test "$(systemctl is-active plinvard)" = inactive
systemctl enable --now plinvard

step "purge"
dpkg --purge plinvard
left=$(ls -d /var/lib/plinvard /var/lib/private/plinvard /var/cache/plinvard \
  /var/cache/private/plinvard /usr/share/plinvard /usr/bin/plinvard /run/plinvard \
  /etc/systemd/system/multi-user.target.wants/plinvard.service \
  /var/lib/systemd/deb-systemd-helper-enabled/plinvard.service \
  /var/lib/systemd/deb-systemd-helper-masked/plinvard.service 2>/dev/null)
echo "left after the purge: ${left:-nothing}"
check "nothing left" test -z "$left"
check "no process left" test -z "$(pgrep -x plinvard)"

echo
if [ "$failed" = 0 ]; then echo "ALL CONTAINER CHECKS PASSED"; else echo "SOME CONTAINER CHECKS FAILED"; fi
