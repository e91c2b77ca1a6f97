#!/usr/bin/env bash
# Brings translations/*.ts up to date with the texts marked WENDRIX_TEXT in the sources: new
# Japanese texts come in unfinished (shown in Japanese until translated), removed ones go.
# Translate them in the .ts (a text editor or Qt Linguist); the build compiles the .ts files.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
lupdate=$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)
cd "$root"
for language in en; do
  "$lupdate" -silent -tr-function-alias QT_TRANSLATE_NOOP+=WENDRIX_TEXT -locations none \
    -no-obsolete -source-language ja -target-language "$language" \
    platform look terminal writer -ts "translations/wendrix_$language.ts"
done
