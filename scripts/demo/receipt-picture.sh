#!/usr/bin/env bash
# Draws docs/screenshots/receipt.png from a real payment: KXNetPayTerminal on a virtual X display,
# in a scratch copy of build/dist/ whose front printer is the capture printer, reads a demo card
# (the read button), pays 12.50 (amount field, pay button, OK in the box), and the capture printer
# draws the receipt it receives.
# Usage: scripts/demo/receipt-picture.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

# Centres of the payment window's controls, the window filling a screen of its own size.
readButton="226 544"
amountField="331 395"
payButton="405 544"

if [ "${1:-}" = "--on-display" ]; then  # runs under xvfb-run, in the scratch installation
    installation=$2
    "$installation/KXNetPayTerminal" &
    pid=$!
    xdotool search --sync --onlyvisible --class KXNetPayTerminal >/dev/null
    sleep 1
    # shellcheck disable=SC2086  # two coordinates each
    {
        xdotool mousemove $readButton click 1
        sleep 1
        xdotool mousemove $amountField click 1
        xdotool type "12.50"
        xdotool mousemove $payButton click 1
    }
    # The receipt is printed once the success box, the program's second window, is answered.
    for _ in $(seq 100); do
        [ "$(xdotool search --onlyvisible --class KXNetPayTerminal | wc -l)" -ge 2 ] && break
        sleep 0.1
    done
    xdotool key Return
    sleep 2
    kill "$pid"
    wait "$pid" || true
    exit 0
fi

bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
scratch=$(mktemp -d)
printer=""
trap '[ -n "$printer" ] && kill "$printer" 2>/dev/null; rm -rf "$scratch"' EXIT
cp -r build/dist/. "$scratch/"
"$scratch/kxcard" issue "$scratch/demo.mfd" --name 张三 --balance 100.50 --serial 1A2B3C4D
"$scratch/kxcard" place "$scratch/demo.mfd"

mkdir -p "$scratch/pictures"
"$scratch/kxcaptureprinter" --connections 1 --png "$scratch/pictures" 0 "$scratch/receipt.bin" \
    >"$scratch/printer.log" 2>&1 &
printer=$!
port=""
for _ in $(seq 100); do
    port=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\),.*/\1/p' "$scratch/printer.log")
    [ -n "$port" ] && break
    sleep 0.1
done
[ -n "$port" ] || { cat "$scratch/printer.log" >&2; exit 1; }

# The settings file is GBK, like the shop's name line in it.
{
    printf '[KXOption]\r\nShopID=0042\r\nFrontID=07\r\n'
    printf '[KXNetDevice]\r\nKXDCOMM=0\r\nKXDTypeID=KXD103\r\n'
    printf '[PrintIF]\r\nFPrinter1IP=127.0.0.1\r\nFPrinter1Port=%s\r\nPrintReceipt=1\r\n' "$port"
    printf 'ReceiptHeader=东方小超市\r\n' | iconv -f UTF-8 -t GBK
} >"$scratch/DataBase/KXConF.ini"

xvfb-run -a -s "-screen 0 1028x734x24" "$0" --on-display "$scratch"
# The capture printer ends after its one connection; without a receipt it would wait on.
for _ in $(seq 100); do
    kill -0 "$printer" 2>/dev/null || break
    sleep 0.1
done
if [ ! -f "$scratch/pictures/job-0001.png" ]; then
    echo "receipt-picture: no receipt was printed" >&2
    cat "$scratch/printer.log" >&2
    exit 1
fi
kill "$printer" 2>/dev/null || true
wait "$printer" 2>/dev/null || true
printer=""
mkdir -p docs/screenshots
cp "$scratch/pictures/job-0001.png" docs/screenshots/receipt.png
echo "receipt-picture: docs/screenshots/receipt.png"
