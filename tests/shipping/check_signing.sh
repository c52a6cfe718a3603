#!/usr/bin/env bash
# Signs the release as scripts/package --sign does, with a throwaway self-signed
# code-signing certificate made here, and checks that:
#   - the unsigned DLL has no signature, as osslsigncode says it;
#   - every .dll and .exe of the signed package verifies against that certificate
#     (osslsigncode verify -CAfile), and the signatures are the only difference from the
#     unsigned package (as a customer checks it: a signature taken from a signed file and
#     attached to the unsigned one gives the signed file);
#   - the password is taken from standard input and from VX_SIGN_PASSWORD_FILE (a file
#     with a line end, as editors write it), and a wrong one fails;
#   - with VX_SIGN_TIMESTAMP_URL, each signature is time-stamped by that server (one of
#     ours on the loopback, with a throwaway time-stamping certificate);
#   - the password is never on osslsigncode's command line, nor in anything printed.
# The package signed with the password from standard input stays unpacked in
# WORK_DIR/unpacked/package, for the tests of the signed package under Wine.
#
#   check_signing.sh BUILD_DIR WORK_DIR UNSIGNED_PACKAGE_ROOT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
work=$(realpath -m "$2")
unsigned=$3
status=0
fail() { echo "FAIL: $*"; status=1; }

rm -rf "$work"
mkdir -p "$work/shim"
chmod 700 "$work"
. "$build/release.env"

password="Vx-throwaway-${RANDOM}${RANDOM}"
printf '%s\n' "$password" >"$work/password"
printf '%s\n' "not-$password" >"$work/wrong-password"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=VexilonDll test signing" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
  -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/cert.pfx" \
  -passout "file:$work/password"

# A time-stamp server on the loopback, stopped when the test ends.
mkdir -p "$work/tsa"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=VexilonDll test time stamps" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=critical,timeStamping" \
  -keyout "$work/tsa/tsa.key" -out "$work/tsa/tsa.pem" 2>/dev/null
"$VX_PYTHON" "$here/timestamp_server.py" "$work/tsa" >"$work/tsa/port" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$work/tsa/port" ] && break; sleep 0.1; done
timestamp_url="http://127.0.0.1:$(cat "$work/tsa/port")/"

# osslsigncode, through a stand-in on the PATH that records each command line.
real=$(command -v osslsigncode)
cat >"$work/shim/osslsigncode" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$work/osslsigncode-command-lines"
exec "$real" "\$@"
EOF
chmod +x "$work/shim/osslsigncode"

# Signs into WORK_DIR/<name>; sets $code and leaves the output in WORK_DIR/<name>.log.
sign() {
  local name=$1 input=$2
  shift 2
  code=0
  env "$@" PATH="$work/shim:$PATH" "$here/package.sh" "$work/$name" "$work/$name-unpacked" \
    "$build" --sign "$work/cert.pfx" <"$input" >"$work/$name.log" 2>&1 || code=$?
}

# name | password on standard input | VX_SIGN_PASSWORD_FILE | VX_SIGN_TIMESTAMP_URL | outcome
cases=(
  "wrong|$work/wrong-password|||fails"
  "from-file|/dev/null|$work/password|$timestamp_url|signs"
  "from-stdin|$work/password|||signs"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name input password_file url outcome <<<"$row"
  settings=(-u VX_SIGN_PASSWORD_FILE -u VX_SIGN_TIMESTAMP_URL)
  [ -n "$password_file" ] && settings+=(VX_SIGN_PASSWORD_FILE="$password_file")
  [ -n "$url" ] && settings+=(VX_SIGN_TIMESTAMP_URL="$url")
  sign "$name" "$input" "${settings[@]}"
  if [ $outcome = fails ] && [ $code -eq 0 ]; then
    fail "$name: signing succeeded with a wrong password"
  elif [ $outcome = signs ] && [ $code -ne 0 ]; then
    fail "$name: signing failed (exit $code):"; tail -n 20 "$work/$name.log"
  fi
  if grep -qF "$password" "$work/$name.log"; then
    fail "$name: the password was printed"
  fi
done
if grep -qF "$password" "$work/osslsigncode-command-lines"; then
  fail "the password was on osslsigncode's command line"
fi

# What the host guide says a customer sees of an unsigned DLL.
if osslsigncode verify -in "$unsigned/bin/VexilonDll.dll" >"$work/check.log" 2>&1 ||
   ! grep -qx "No signature found" "$work/check.log"; then
  fail "osslsigncode verify of the unsigned DLL does not say \"No signature found\":"
  cat "$work/check.log"
fi

# Each signed .dll and .exe verifies, and is the unsigned one with its signature: that
# signature, attached to the unsigned file, gives the signed file's bytes. The rest is the
# same bytes.
for name in from-file from-stdin; do
  root=$work/$name-unpacked/package/$VX_PACKAGE_NAME
  [ -d "$root" ] || continue
  verify=(-CAfile "$work/cert.pem")
  [ $name = from-file ] && verify+=(-TSA-CAfile "$work/tsa/tsa.pem")
  if [ "$(cd "$root" && find . | sort)" != "$(cd "$unsigned" && find . | sort)" ]; then
    fail "$name: the signed package holds other files than the unsigned one"
  fi
  while IFS= read -r -d '' file; do
    relative=${file#"$root"/}
    case $relative in
      *.dll|*.exe)
        rm -f "$work/signature" "$work/attached"
        if ! osslsigncode verify "${verify[@]}" -in "$file" >"$work/check.log" 2>&1 ||
           ! grep -q "^Signature verification: ok" "$work/check.log"; then
          fail "$name: $relative does not verify:"; tail -n 5 "$work/check.log"
        elif [ $name = from-file ] &&
             ! grep -q "Timestamp Server Signature verification: ok" "$work/check.log"; then
          fail "$name: $relative has no time stamp of $timestamp_url"
        elif ! { osslsigncode extract-signature -in "$file" -out "$work/signature" &&
                 osslsigncode attach-signature -sigin "$work/signature" -CAfile "$work/cert.pem" \
                   -in "$unsigned/$relative" -out "$work/attached"; } >"$work/check.log" 2>&1 ||
             ! cmp -s "$work/attached" "$file"; then
          fail "$name: $relative is not the unsigned file with its signature"
        fi
        ;;
      *) cmp -s "$file" "$unsigned/$relative" || fail "$name: $relative differs" ;;
    esac
  done < <(find "$root" -type f -print0)
  (cd "$work/$name" && sha256sum --check --strict --quiet SHA256SUMS) || fail "$name: SHA256SUMS"
done

rm -f "$work/key.pem" "$work/password" "$work/wrong-password"
rm -rf "$work/unpacked"
[ -d "$work/from-stdin-unpacked" ] && mv "$work/from-stdin-unpacked" "$work/unpacked"
[ $status -eq 0 ] && echo "signed and verified; the signatures are the only difference"
exit $status
