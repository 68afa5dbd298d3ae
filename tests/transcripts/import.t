import saves the level a Tiled map holds as the editor saves a map.

  $ korridon-map import --help
  Usage: korridon-map import [--force] IN.tmx|IN.tmj|IN.json -o MAP.txt
  Reads a Tiled map, TMX or JSON by its extension, and saves the level it holds as the
  editor saves a map. Tilesets may be embedded or external (.tsx, .tsj, found relative
  to the map); layer data in CSV or base64, uncompressed or with zlib, gzip or zstd.
  A tile's kind is its 'kind' property, or in a tileset without such properties its
  place in the top row. A map that cannot become a level (another size, infinite,
  not orthogonal, two tile layers with tiles or none, flipped tiles, a tile of no
  kind, tiles not 16 x 16) is refused as FILE:PLACE: error: MESSAGE, and nothing is
  written. One import reads and decodes at most 32 MiB. A map at MAP.txt whose read
  is cut short is not replaced (--force replaces it), as normalize refuses it.
  
    -o, --output MAP.txt  the map file to save; - writes to standard output
    --force               also replace a map whose read is cut short, dropping its tail
    --help                show this help
  
  Exit status: 0 when the map was saved, 2 when the Tiled map or the map it would replace was
  refused, or a file could not be read or saved.

A map export wrote comes back as the same level:

  $ cp "$EXAMPLES/all-kinds.txt" level.txt
  $ korridon-map export level.txt -o level.tmx
  $ korridon-map import level.tmx -o back.txt
  $ cmp level.txt back.txt
  $ korridon-map import level.tmx -o - | head -n 3
  ##########################\r (esc)
  #P.......#------!-------$#\r (esc)
  #.######.#-####-#-####--$#\r (esc)

Maps that cannot become a level are refused, and nothing is written:

  $ sed -e 's/<map \(.*\) width="26"/<map \1 width="27"/' level.tmx > wide.tmx
  $ korridon-map import wide.tmx -o wide.txt
  wide.tmx:2: error: the map is 27 x 13 tiles; a level is 26 x 13
  korridon-map: wide.tmx: not imported; nothing written
  [2]
  $ sed -e 's/orientation="orthogonal"/orientation="isometric"/' level.tmx > iso.tmx
  $ korridon-map import iso.tmx -o iso.txt
  iso.tmx:2: error: the map's orientation is 'isometric'; a level is an orthogonal map
  korridon-map: iso.tmx: not imported; nothing written
  [2]
  $ head -c 100 level.tmx > cut.tmx
  $ korridon-map import cut.tmx -o cut.txt
  cut.tmx:2: error: not well-formed XML: Error parsing element attribute
  korridon-map: cut.tmx: not imported; nothing written
  [2]
  $ ls
  back.txt
  cut.tmx
  iso.tmx
  level.tmx
  level.txt
  wide.tmx

Tiled's JSON form, refused the same way; each file below is the exported map with one change:

  $ korridon-map export level.txt -o level.tmj
  $ cat > edit.py <<'EOF'
  > import json, sys
  > level = json.load(open("level.tmj"))
  > exec(sys.argv[2])
  > json.dump(level, open(sys.argv[1], "w"))
  > EOF
  $ python3 edit.py gone.tmj "level['tilesets'] = [{'firstgid': 1, 'source': 'gone.tsj'}]"
  $ korridon-map import gone.tmj -o out.txt
  gone.tmj:tilesets[0]: error: cannot read the tileset 'gone.tsj': No such file or directory
  korridon-map: gone.tmj: not imported; nothing written
  [2]
  $ echo '[5]' > list.tsj
  $ python3 edit.py list.tmj "level['tilesets'] = [{'firstgid': 1, 'source': 'list.tsj'}]"
  $ korridon-map import list.tmj -o out.txt
  list.tsj: error: not a Tiled tileset
  korridon-map: list.tmj: not imported; nothing written
  [2]
  $ python3 edit.py base64.tmj "level['layers'][0].update(encoding='base64', data=[1])"
  $ korridon-map import base64.tmj -o out.txt
  base64.tmj:layers[0].data: error: the layer data is not base64
  korridon-map: base64.tmj: not imported; nothing written
  [2]
  $ : > empty.tmx
  $ korridon-map import empty.tmx -o out.txt
  empty.tmx:1: error: not well-formed XML: No document element found
  korridon-map: empty.tmx: not imported; nothing written
  [2]
  $ printf '</a>' > end.tmx
  $ korridon-map import end.tmx -o out.txt
  end.tmx:1: error: not well-formed XML: Start-end tags mismatch
  korridon-map: end.tmx: not imported; nothing written
  [2]
  $ printf '<a' > open.tmx
  $ korridon-map import open.tmx -o out.txt
  open.tmx:1: error: not well-formed XML: Error parsing start element tag
  korridon-map: open.tmx: not imported; nothing written
  [2]
  $ ls out.txt
  ls: cannot access 'out.txt': No such file or directory
  [2]

Other errors:

  $ korridon-map import level.tmx
  korridon-map import: no output given (-o MAP.txt, or -o - for standard output) (try 'korridon-map import --help')
  [2]
  $ korridon-map import level.txt -o out.txt
  korridon-map: level.txt: the extension says neither TMX (.tmx) nor Tiled JSON (.tmj, .json)
  [2]
  $ korridon-map import missing.tmx -o out.txt
  korridon-map: missing.tmx: cannot read: No such file or directory
  [2]
  $ korridon-map import level.tmx -o level.tmx
  korridon-map: level.tmx: cannot save: it is one of the inputs; nothing was written
  [2]
