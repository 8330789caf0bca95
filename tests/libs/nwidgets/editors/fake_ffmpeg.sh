#!/bin/sh
# A stand-in for ffmpeg: logs its working folder, whether standard input is empty and its
# arguments; answers the information run with the canned error output in $FAKE_FFMPEG_INFO and
# the extraction by writing $FAKE_FFMPEG_MAKE images after the pattern (the last argument).
log="$FAKE_FFMPEG_LOG"
printf 'cwd=%s\n' "$PWD" >> "$log"
if read -r line; then printf 'stdin=data\n' >> "$log"; else printf 'stdin=empty\n' >> "$log"; fi
for a in "$@"; do printf '[%s]' "$a" >> "$log"; done
printf '\n' >> "$log"
if [ "$1" = "-i" ]; then
  cat "$FAKE_FFMPEG_INFO" >&2
  exit 0
fi
for pattern in "$@"; do :; done
n=1
while [ "$n" -le "${FAKE_FFMPEG_MAKE:-0}" ]; do
  name=$(printf "$pattern" "$n")
  printf 'image' > "$name"
  printf 'frame=%d fps=0.0\r' "$n" >&2
  n=$((n + 1))
done
exit 0
