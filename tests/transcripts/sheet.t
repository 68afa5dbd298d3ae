The sheet commands check, preview and make sprite sheets.

  $ korridon-map sheet check --help
  Usage: korridon-map sheet check FILE...
  Loads each BMP file with the editor's own loader and prints one line a file: whether it
  loads and holds the seven 16 x 16 frames the editor draws, and if not, the first rule it
  breaks or what it lacks, with the header fields that matter; then a summary line.
  
    --help  show this help
  
  Exit status: 0 when every file loads and holds all seven frames, 1 when one is refused or
  too small, 2 when a file could not be read.
  $ korridon-map sheet preview --help
  Usage: korridon-map sheet preview SHEET -o OUT.png [--scale N]
  Draws the sheet's seven frames side by side as the editor's tool strip shows them, each
  kind's map character under its frame, and writes the picture as a 24-bit PNG.
  
    -o, --output OUT.png  the PNG file to write; - writes to standard output
    --scale N             enlarge every pixel to N x N, N from 1 to 16 (default: 4)
    --help                show this help
  
  Exit status: 0 when the picture was written, 1 when the editor refuses the sheet, 2 when a file
  could not be read or written.
  $ korridon-map sheet convert --help
  Usage: korridon-map sheet convert PNG -o OUT.bmp
  Reads a PNG picture of any kind (palette, grey, RGB, with or without alpha, 1 to 16 bits)
  and writes it as a 24-bit BMP that the editor loads, alpha composited over black, the
  field's background. Samples are taken as stored: gamma and colour profiles are not applied.
  
    -o, --output OUT.bmp  the BMP file to write; - writes to standard output
    --help                show this help
  
  Exit status: 0 when the sheet was written, 1 when the picture is smaller than 112 x 16, wider or
  higher than 16384 or more than 64 MiB decoded, 2 when a file could not be read or written.

  $ cp "$EXAMPLES/sprite.bmp" sprite.bmp
  $ korridon-map sheet check sprite.bmp
  sprite.bmp: loads: 112 x 16 pixels, all seven frames (width 112, height 16, 24 bits a pixel, compression 0 (none), info header 40 bytes, 0 colours)
  1 sheet checked: 1 with all seven frames, 0 too small, 0 refused

A preview of the frames, converted back into a sheet the editor loads:

  $ korridon-map sheet preview sprite.bmp -o strip.png --scale 1
  $ korridon-map sheet convert strip.png -o strip.bmp
  $ korridon-map sheet check strip.bmp
  strip.bmp: loads: 112 x 28 pixels, all seven frames (width 112, height 28, 24 bits a pixel, compression 0 (none), info header 40 bytes, 0 colours)
  1 sheet checked: 1 with all seven frames, 0 too small, 0 refused
  $ korridon-map sheet preview sprite.bmp -o big.png --scale 16

Sheets the editor refuses, and files that cannot be read:

  $ echo 'not a sheet' > text.bmp
  $ head -c 1000 sprite.bmp > cut.bmp
  $ korridon-map sheet check text.bmp cut.bmp missing.bmp
  korridon-map: missing.bmp: cannot read: No such file or directory
  text.bmp: refused: the file ends inside the 54 bytes that begin every BMP: it is not a BMP picture (12 bytes)
  cut.bmp: refused: the file ends after 2 of its 16 pixel rows; the whole picture needs 5430 bytes (width 112, height 16, 24 bits a pixel, compression 0 (none), info header 40 bytes, 0 colours)
  2 sheets checked: 0 with all seven frames, 0 too small, 2 refused, 1 unreadable
  [2]
  $ korridon-map sheet preview text.bmp -o out.png
  korridon-map: text.bmp: the editor refuses this sheet: the file ends inside the 54 bytes that begin every BMP: it is not a BMP picture
  [1]
  $ korridon-map sheet convert text.bmp -o out.bmp
  korridon-map: text.bmp: cannot read: not a PNG file
  [2]
  $ korridon-map sheet convert strip.png -o strip.png
  korridon-map: strip.png: cannot write: it is one of the inputs; nothing was written
  [2]
  $ ls
  big.png
  cut.bmp
  sprite.bmp
  strip.bmp
  strip.png
  text.bmp

Usage errors:

  $ korridon-map sheet check
  korridon-map sheet check: no FILE given (try 'korridon-map sheet check --help')
  [2]
  $ korridon-map sheet preview sprite.bmp
  korridon-map sheet preview: no output given (-o OUT.png, or -o - for standard output) (try 'korridon-map sheet preview --help')
  [2]
  $ korridon-map sheet preview sprite.bmp -o out.png --scale 17
  korridon-map sheet preview: scale '17' is not a whole number from 1 to 16 (try 'korridon-map sheet preview --help')
  [2]
