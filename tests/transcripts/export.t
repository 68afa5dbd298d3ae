export writes the level as a Tiled map, TMX or JSON by the output's extension.

  $ korridon-map export --help
  Usage: korridon-map export MAP -o OUT.tmx|OUT.tmj [--sprites SHEET.bmp] [--tileset FILE.tsx]
  Writes the level as a Tiled map, TMX or JSON by the output's extension: 26 x 13
  orthogonal tiles of 16 x 16, one tile layer in CSV, and a tileset embedded in the map
  (or, with --tileset, in a file of its own) whose image is the sprite sheet, each path
  relative to the file that names it; a sheet outside that file's folder (the installed
  one) is named by its absolute path, so the map still opens when copied. Kind k is tile
  k of the sheet's top row, each tile with a 'kind' property holding its map character;
  empty cells are Tiled's empty tile.
  A map whose read was cut short is exported as the editor shows it.
  
    -o, --output OUT.tmx  the Tiled map to write: .tmx for TMX, .tmj or .json for JSON
    --sprites SHEET.bmp   the tileset's image (default: ./sprite.bmp, else the installed one)
    --tileset FILE.tsx    write the tileset to FILE.tsx or FILE.tsj instead of into the map
    --help                show this help
  
  Exit status: 0 when the Tiled map was written, 2 when a file could not be read or written.

  $ cp "$EXAMPLES/all-kinds.txt" level.txt
  $ cp "$EXAMPLES/sprite.bmp" sprite.bmp
  $ korridon-map export level.txt -o level.tmx
  $ cat level.tmx
  <?xml version="1.0" encoding="UTF-8"?>
  <map version="1.8" orientation="orthogonal" renderorder="right-down" width="26" height="13" tilewidth="16" tileheight="16" infinite="0" nextlayerid="2" nextobjectid="1">
   <tileset firstgid="1" name="korridon" tilewidth="16" tileheight="16" tilecount="7" columns="7">
    <image source="sprite.bmp" width="112" height="16" />
    <tile id="0">
     <properties>
      <property name="kind" value="-" />
     </properties>
    </tile>
    <tile id="1">
     <properties>
      <property name="kind" value="." />
     </properties>
    </tile>
    <tile id="2">
     <properties>
      <property name="kind" value="P" />
     </properties>
    </tile>
    <tile id="3">
     <properties>
      <property name="kind" value="C" />
     </properties>
    </tile>
    <tile id="4">
     <properties>
      <property name="kind" value="#" />
     </properties>
    </tile>
    <tile id="5">
     <properties>
      <property name="kind" value="!" />
     </properties>
    </tile>
    <tile id="6">
     <properties>
      <property name="kind" value="$" />
     </properties>
    </tile>
   </tileset>
   <layer id="1" name="field" width="26" height="13">
    <data encoding="csv">
  5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,
  5,3,2,2,2,2,2,2,2,5,0,0,0,0,0,0,6,0,0,0,0,0,0,0,7,5,
  5,2,5,5,5,5,5,5,2,5,0,5,5,5,5,0,5,0,5,5,5,5,0,0,7,5,
  5,2,5,2,2,2,2,5,2,5,0,5,0,0,5,0,5,0,5,0,0,5,0,0,0,5,
  5,2,5,2,4,4,2,5,2,2,2,5,0,0,5,2,2,2,5,0,0,5,0,6,0,5,
  5,2,5,2,2,2,2,5,5,5,5,5,0,0,5,5,5,5,5,0,0,5,0,0,0,5,
  5,2,5,5,5,5,5,5,0,0,0,0,0,0,0,0,0,0,0,0,0,5,5,5,0,5,
  5,2,2,2,2,2,2,2,2,4,0,0,0,6,0,0,0,4,0,0,0,0,0,0,0,5,
  5,0,5,5,5,5,5,5,0,5,5,5,5,5,0,5,5,5,5,5,0,5,5,5,0,5,
  5,0,5,7,7,7,7,5,0,5,6,6,6,5,0,5,2,2,2,5,0,5,7,5,0,5,
  5,0,5,7,7,7,7,5,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,5,0,5,
  5,0,5,5,5,5,5,5,0,4,0,0,4,0,0,4,0,0,4,0,0,4,0,5,0,5,
  5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5,5
  </data>
   </layer>
  </map>
  $ korridon-map export level.txt -o level.tmj --tileset kinds.tsj
  $ ls
  kinds.tsj
  level.tmj
  level.tmx
  level.txt
  sprite.bmp

Errors:

  $ korridon-map export level.txt
  korridon-map export: no output given (-o OUT.tmx, or -o OUT.tmj) (try 'korridon-map export --help')
  [2]
  $ korridon-map export level.txt -o level.png
  korridon-map: level.png: the extension says neither TMX (.tmx) nor Tiled JSON (.tmj, .json)
  [2]
  $ korridon-map export level.txt -o -
  korridon-map: -: the extension says neither TMX (.tmx) nor Tiled JSON (.tmj, .json)
  [2]
  $ korridon-map export missing.txt -o out.tmx
  korridon-map: missing.txt: cannot read: No such file or directory
  [2]
  $ korridon-map export level.txt -o out.tmx --sprites missing.bmp
  korridon-map: missing.bmp: cannot load the sprite sheet
  [2]
  $ korridon-map export level.txt -o out.tmx --tileset out.png
  korridon-map: out.png: the extension says neither a TMX tileset (.tsx) nor a Tiled JSON one (.tsj)
  [2]

A Tiled file holds its paths in UTF-8, so a sheet whose name is not UTF-8 cannot be named in one:

  $ cp sprite.bmp "$(printf 'sp\351.bmp')"
  $ korridon-map export level.txt -o out.tmx --sprites "$(printf 'sp\351.bmp')"
  korridon-map: out.tmx: cannot write the Tiled map: the sprite sheet's path is not UTF-8
  [2]
  $ korridon-map export level.txt -o out.tmx --tileset out.tsx --sprites "$(printf 'sp\351.bmp')"
  korridon-map: out.tsx: cannot write the tileset: the sprite sheet's path is not UTF-8
  [2]
  $ ls out.*
  ls: cannot access 'out.*': No such file or directory
  [2]

Neither output is written over the level, and neither is written when the other would be:

  $ cp level.txt level.tmx
  $ korridon-map export level.tmx -o level.tmx --tileset kinds.tsx
  korridon-map: level.tmx: cannot write: it is one of the inputs; nothing was written
  [2]
  $ ls kinds.tsx
  ls: cannot access 'kinds.tsx': No such file or directory
  [2]
  $ cmp level.tmx level.txt
