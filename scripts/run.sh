#!/usr/bin/env bash
# Installs what is missing, builds the three programs and starts plinvard in the
# ready-to-try program folder run/ (the folder of the executable holds all its files). A
# first start writes a Configuracao.ini (the commented sample) that uses the sample product
# table of examples/. Without a display the service runs headless; stop it with Ctrl-C.
#   bash scripts/run.sh
# run/plinvard-terminal is the terminal simulator; run/brevindo/brevindo the external
# search program, with its sample Produtos.txt beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

bash scripts/install-deps.sh
# A build folder of its own, so that running and testing do not rebuild each other's files.
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLINVARD_TESTS=OFF -DPLINVARD_BENCH=OFF </dev/null
cmake --build build-run -j2 --target plinvard plinvard-terminal brevindo </dev/null

mkdir -p run/brevindo
cp build-run/bin/plinvard build-run/bin/plinvard-terminal run/
cp build-run/bin/brevindo run/brevindo/
[ -f run/brevindo/Produtos.txt ] || cp examples/brevindo/Produtos.txt run/brevindo/
if [ ! -f run/Configuracao.ini ]; then
  # The sample is Windows-1252 like the file it becomes; the table's path is converted too.
  table=$(printf '%s' "$root/examples/produtos.txt" | iconv -f UTF-8 -t WINDOWS-1252)
  cr=$'\r'
  sed "s|^Tabela=[^$cr]*|Tabela=$table|" packaging/Configuracao.ini >run/Configuracao.ini
  echo "Wrote run/Configuracao.ini with the sample table examples/produtos.txt"
fi

port=$(sed -n 's/^Porta=\([0-9]*\).*/\1/p' run/Configuracao.ini | head -1)
port=${port:-1001}
if [ "$port" -lt 1024 ] && [ "$(id -u)" -ne 0 ]; then
  echo "Port $port is below 1024: only root may listen there. Either run this as root"
  echo "(sudo bash scripts/run.sh), or set Porta= to 1024 or more under [Programa] in"
  echo "run/Configuracao.ini, then give that port to the terminals (plinvard-terminal --port)."
fi
echo
echo "Try it from another terminal window:"
if [ "$port" = 1001 ]; then
  echo "  run/plinvard-terminal --send 7891000100103 --ascii"
else
  echo "  run/plinvard-terminal --port $port --send 7891000100103 --ascii"
fi
echo

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec run/plinvard </dev/null
fi
exec run/plinvard --headless </dev/null
