#!/usr/bin/env bash
# Times the media library's heavy work and the same work done by peer programs, in one run, and
# prints Pelmo's time as a ratio to the peer's (below 1.0: Pelmo is faster):
#   - background saves of a 12-megapixel camera JPEG at each resolution index (original.jpg,
#     medium.jpg, thumbnail.raw), against vipsthumbnail making the same three files;
#   - raw thumbnails made from 8-megapixel originals, against vipsthumbnail (both on every benchmark core);
#   - opening a library of 20,000 media (the time to a usable store) and listing it, against the
#     sqlite3 tool running the same queries from text, and against the floor: bench/
#     media-library-floor.c doing the same work straight against SQLite with prepared statements
#     (for the opening also the backup copy and reading the media folders; the listing in one
#     read transaction, as Pelmo's).
# Pelmo's and the floor's times are measured inside one process per task (opening and listing as
# CPU time of the one thread doing them); the sqlite3 tool's are wall time including its process
# start, since that is how it is run. Everything runs on the same cores; opening and listing
# alternate Pelmo, the floor and the sqlite3 tool over ROUNDS rounds (at least five) and give the
# median with the range.
#   bench/compare-media-library.sh          (SAVES, THUMBNAILS and MEDIA change the amounts)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/Support/setup.sh
saves=${SAVES:-10}
thumbnails=${THUMBNAILS:-48}
media=${MEDIA:-20000}
vipsthumbnail=/usr/bin/vipsthumbnail
sqlite3=/usr/bin/sqlite3

if [[ ! -x $vipsthumbnail || ! -x $sqlite3 ]]; then
  install_bench_packages
fi

build=$bench_build
build_bench "$build" MediaLibraryTool PhotoPipelineTool bundle
tool="$build/bench/MediaLibraryTool"
photos="$build/bench/PhotoPipelineTool"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source bench/Support/timing.sh
rounds=$(RUNS=${ROUNDS:-7} rounds_wanted 7)
pin_to_bench_cores
print_peer_versions "$vipsthumbnail" "$sqlite3"
floor="$work/media-library-floor"
cc -O2 -o "$floor" bench/media-library-floor.c -lsqlite3
"$photos" --make-photo "$work/camera.jpg" 4000 3000
"$photos" --make-photo "$work/eight.jpg" 3264 2448

seconds() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }'
}
rate() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.1f", n / s }'; }

# One save's three files made by vipsthumbnail, into folder $2, at resolution index $1.
vips_save() {
  local index=$1 folder=$2
  mkdir -p "$folder"
  case $index in
    2) cp "$work/camera.jpg" "$folder/original.jpg" ;;
    1) "$vipsthumbnail" "$work/camera.jpg" -s 2000x1500 -o "$folder/original.jpg[Q=100]" ;;
    0) "$vipsthumbnail" "$work/camera.jpg" -s 1000x750 -o "$folder/original.jpg[Q=100]" ;;
  esac
  "$vipsthumbnail" "$work/camera.jpg" -s 427x320 -o "$folder/medium.jpg[Q=100]"
  "$vipsthumbnail" "$folder/medium.jpg" -s '128x128!' -o "$folder/thumbnail.raw"
}
vips_saves() {
  for ((n = 0; n < saves; n++)); do vips_save "$1" "$work/vips-saves/$1/$n"; done
}

echo "Background saves of a $("$identify" -format '%wx%h' "$work/camera.jpg") camera JPEG, $saves each, cores $bench_cores:"
for index in 2 1 0; do
  pelmo=$("$tool" save "$work/save-$index" "$work/camera.jpg" "$index" "$saves")
  decoded=$("$tool" save "$work/save-decode-$index" "$work/camera.jpg" "$index" "$saves" --decode)
  vips=$(seconds vips_saves "$index")
  echo "  index $index: Pelmo $(rate "$saves" "$pelmo")/s ($(rate "$saves" "$decoded")/s counting the camera's decode)," \
    "vipsthumbnail $(rate "$saves" "$vips")/s; ratio $(ratio "$pelmo" "$vips") ($(ratio "$decoded" "$vips") with the decode)"
done
original=$("$identify" -format '%wx%h' "$work/save-0/Documents/Photos/1/original.jpg")
medium=$("$identify" -format '%wx%h' "$work/save-0/Documents/Photos/1/medium.jpg")
echo "  (index 0 files: Pelmo original $original, medium $medium;" \
  "vipsthumbnail original $("$identify" -format '%wx%h' "$work/vips-saves/0/0/original.jpg")," \
  "medium $("$identify" -format '%wx%h' "$work/vips-saves/0/0/medium.jpg"))"

# A library of 8-megapixel photos whose thumbnails are still to be made.
library="$work/thumbnails"
"$tool" save "$library" "$work/eight.jpg" 2 "$thumbnails" >/dev/null
"$sqlite3" "$library/Documents/PhotoLibrary" "UPDATE Photos SET States=NULL;"
find "$library/Documents/Photos" -name thumbnail.raw -delete
mapfile -t originals < <(find "$library/Documents/Photos" -name original.jpg)
vips_thumbnails() {
  local cores
  cores=$(nproc)
  printf '%s\n' "${originals[@]}" | xargs -P "$cores" -n $(((${#originals[@]} + cores - 1) / cores)) \
    "$vipsthumbnail" -s '128x128!' -o vips.raw
}
pelmo=$("$tool" thumbnails "$library")
vips=$(seconds vips_thumbnails)
made=$(find "$library/Documents/Photos" -name thumbnail.raw -size 49152c | wc -l)
echo "Raw thumbnails from $("$identify" -format '%wx%h' "$work/eight.jpg") originals, $thumbnails (Pelmo made $made):"
echo "  Pelmo $(rate "$thumbnails" "$pelmo")/s, vipsthumbnail $(rate "$thumbnails" "$vips")/s; ratio $(ratio "$pelmo" "$vips")"

# A library of $media rows and folders, made the way an older library would look.
library="$work/library"
"$tool" open "$library" >/dev/null
python3 - "$library/Documents" "$media" <<'PY'
import os, random, sqlite3, sys
documents, count = sys.argv[1], int(sys.argv[2])
random.seed(3)
db = sqlite3.connect(os.path.join(documents, 'PhotoLibrary'))
tags = [row[0] for row in db.execute('SELECT TagID FROM Tags')]
rows, links = [], []
for media_id in range(1, count + 1):
    video = media_id % 10 == 0
    width, height = (854, 640) if media_id % 3 else (640, 854)
    located = media_id % 4 == 0
    rows.append((media_id, int(media_id % 50 == 0), b'\0\0\0\0\2\0\0\0', 2, height, width, int(video),
                 48.0 + media_id / 1e5 if located else -1, 2.0 if located else -1, 12.5 if video else 0.0))
    for tag in random.sample(tags, media_id % 3):
        links.append((media_id, tag))
    os.makedirs(os.path.join(documents, 'Videos' if video else 'Photos', str(media_id)))
db.executemany('INSERT INTO Photos (ID, Locked, States, SaveState, Height, Width, column5, Latitude, Longitude, Duration) '
               'VALUES (?,?,?,?,?,?,?,?,?,?)', rows)
db.executemany('INSERT INTO PhotoTagID (PhotoID, TagID) VALUES (?,?)', links)
db.commit()
PY
opening="$work/opening.sql"
listing="$work/listing.sql"
cat >"$opening" <<'SQL'
SELECT COUNT(*) FROM Photos;
SELECT ID FROM Photos ORDER BY ID DESC;
SELECT ID FROM Photos WHERE SaveState!=2 ORDER BY ID DESC;
SELECT ID FROM Photos ORDER BY ID DESC;
SQL
{
  cat "$opening"
  echo "SELECT COUNT(*) FROM Photos WHERE column5=0; SELECT COUNT (*) FROM Photos WHERE column5=1;"
  for ((id = media; id >= 1; id--)); do
    echo "SELECT * FROM Photos WHERE ID=$id; SELECT Latitude, Longitude FROM Photos WHERE ID=$id;"
    echo "SELECT Tag FROM Tags, PhotoTagID WHERE PhotoTagID.PhotoID = $id AND PhotoTagID.TagID = Tags.TagID;"
  done
  echo "SELECT Tag FROM Tags;"
} >"$listing"
# Each round runs Pelmo, the floor and the sqlite3 tool, in an order that turns every round.
for ((n = 0; n < rounds; n++)); do
  for ((k = 0; k < 3; k++)); do
    case $(((n + k) % 3)) in
      0) record opened "$("$tool" open "$library")"; record listed "$("$tool" list "$library")" ;;
      1) record floor-open "$("$floor" open "$library/Documents" 2>/dev/null)"
         record floor-list "$("$floor" list "$library/Documents" 2>/dev/null)" ;;
      2) record cli-open "$(seconds "$sqlite3" -batch "$library/Documents/PhotoLibrary" ".read $opening")"
         record cli-list "$(seconds "$sqlite3" -batch "$library/Documents/PhotoLibrary" ".read $listing")" ;;
    esac
  done
done
echo "A library of $media media (median (range) of $rounds rounds, cores $bench_cores; load $(load_now)):"
echo "  to a usable store: Pelmo $(spread_of opened 4) s, sqlite3 with the same queries $(spread_of cli-open 4) s," \
  "floor $(spread_of floor-open 4) s; ratio $(ratio_spread opened cli-open), to the floor $(ratio_spread opened floor-open)"
echo "  listed:            Pelmo $(spread_of listed 4) s, sqlite3 with the same queries $(spread_of cli-list 4) s," \
  "floor $(spread_of floor-list 4) s; ratio $(ratio_spread listed cli-list), to the floor $(ratio_spread listed floor-list)"
