#!/usr/bin/env bash
# Makes src/platform/cp932_table_data.h again from the C library's iconv "CP932" (Linux, GNU libc).
# The table is committed: builds on every system use it as it is and need no iconv.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
c++ -std=c++20 -O2 -Wall -Wextra -Werror -o "$tmp/make_cp932_table" scripts/make_cp932_table.cpp
"$tmp/make_cp932_table" src/platform/cp932_table_data.h
