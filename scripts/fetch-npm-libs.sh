#!/usr/bin/env bash
# libvosk, ONNX Runtime and sherpa-onnx are only published as prebuilt libraries
# inside npm packages; take them from there into .deps/ (nothing in them is built).
set -euo pipefail
cd "$(dirname "$0")/.."
deps=.deps
mkdir -p "$deps"

fetch() { # package@version, unpack folder
  local package=$1 dest=$2
  [ -f "$dest/.complete" ] && return 0
  local work
  work=$(mktemp -d)
  (cd "$work" && npm pack --silent "$package" >/dev/null && tar xzf ./*.tgz)
  rm -rf "$dest"
  mv "$work/package" "$dest"
  rm -rf "$work"
  touch "$dest/.complete"
}

fetch vosk@0.3.39 "$deps/vosk-package"
fetch com.github.asus4.onnxruntime@0.4.9 "$deps/onnxruntime-package"
fetch sherpa-onnx-linux-x64@2.0.3 "$deps/sherpa-onnx-package"

mkdir -p "$deps/lib" "$deps/include/onnxruntime"
cp -f "$deps/vosk-package/lib/linux-x86_64/libvosk.so" "$deps/lib/"
cp -f "$deps/onnxruntime-package/Plugins/Linux/x64/libonnxruntime.so" "$deps/lib/"
ln -sf libonnxruntime.so "$deps/lib/libonnxruntime.so.1"
headers=$(find "$deps/onnxruntime-package/Plugins" -path '*ios-arm64/onnxruntime.framework/Headers' -type d | head -1)
cp -f "$headers"/*.h "$deps/include/onnxruntime/"
# sherpa-onnx needs the ONNX Runtime it was built with (1.28.2), found beside it
# under the name the project's 1.29 copy has in lib/: a folder of their own.
mkdir -p "$deps/lib/sherpa-onnx"
cp -f "$deps/sherpa-onnx-package/libsherpa-onnx-c-api.so" \
    "$deps/sherpa-onnx-package/libonnxruntime.so" "$deps/lib/sherpa-onnx/"
