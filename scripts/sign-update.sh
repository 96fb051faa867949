#!/bin/sh
# Signs a Lorvin release with the maker's Ed25519 private key (kept off the repository, on the
# machine that publishes releases): the release file bound to its version, and the update
# information file that announces it. Each signature is 64 raw bytes beside the signed file.
#
#   sign-update.sh PRIVATE_KEY VERSION RELEASE_FILE INFO_FILE
#
# RELEASE_FILE "-" signs the information file alone. The matching public key is
# data/Data/update-key.pem (openssl pkey -in PRIVATE_KEY -pubout).
set -eu
if [ $# -ne 4 ]; then
    echo "usage: $0 PRIVATE_KEY VERSION RELEASE_FILE INFO_FILE" >&2
    exit 2
fi
key=$1
version=$2
release=$3
info=$4
message=$(mktemp)
trap 'rm -f "$message"' EXIT
if [ "$release" != "-" ]; then
    hash=$(sha512sum < "$release" | cut -d' ' -f1)
    printf 'Lorvin update %s\n%s\n' "$version" "$hash" > "$message"
    openssl pkeyutl -sign -rawin -inkey "$key" -in "$message" -out "$release.sig"
fi
openssl pkeyutl -sign -rawin -inkey "$key" -in "$info" -out "$info.sig"
