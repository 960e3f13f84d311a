#!/usr/bin/env bash
# Installs what is missing, builds plinvard and starts it in the ready-to-try program
# folder run/ (the folder of the executable holds all its files). A first start writes a
# Configuracao.ini that uses the sample product table of examples/. Without a display the
# service runs headless; stop it with Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

bash scripts/install-deps.sh
# A build folder of its own, so that running and testing do not rebuild each other's files.
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLINVARD_TESTS=OFF -DPLINVARD_BENCH=OFF </dev/null
cmake --build build-run -j2 --target plinvard </dev/null

mkdir -p run
cp build-run/bin/plinvard run/plinvard
if [ ! -f run/Configuracao.ini ]; then
  printf '[Programa]\r\nLinguagem=9\r\nPorta=1001\r\n\r\n[Sistema_Pesquisa]\r\nTipo=0\r\nFormato=0\r\nTabela=%s\r\n\r\n[Mensagem]\r\nConsulta=6\r\nStandby=4\r\nNumCaractereLinha=13\r\nMoeda=R$\r\n' \
    "$root/examples/produtos.txt" > run/Configuracao.ini
  echo "Wrote run/Configuracao.ini with the sample table examples/produtos.txt"
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec run/plinvard </dev/null
fi
exec run/plinvard --headless </dev/null
