render draws the field as the editor shows it, as a PNG.

  $ korridon-map render --help
  Usage: korridon-map render MAP -o OUT.png [--sprites SHEET.bmp] [--scale N]
  Draws the field as the editor shows it and writes it as a PNG, in 24-bit colour (with a
  palette when the picture has at most 256 colours).
  
    -o, --output OUT.png  the PNG file to write; - writes to standard output
    --sprites SHEET.bmp   the sprite sheet (default: ./sprite.bmp, else the installed one)
    --scale N             enlarge every pixel to N x N, N from 1 to 16 (default: 1)
    --help                show this help
  
  Exit status: 0 when the picture was written, 2 when a file could not be read or written, or the sheet
  named with --sprites could not be loaded.

  $ cp "$EXAMPLES/maze.txt" maze.txt

Without ./sprite.bmp the installed sheet draws the cells:

  $ korridon-map render maze.txt -o maze.png
  $ head -c 8 maze.png | od -An -c
   211   P   N   G  \r  \n 032  \n
  $ korridon-map render maze.txt -o - | cmp - maze.png

Errors:

  $ korridon-map render maze.txt
  korridon-map render: no output given (-o OUT.png, or -o - for standard output) (try 'korridon-map render --help')
  [2]
  $ korridon-map render maze.txt -o ''
  korridon-map render: option '-o' needs a value (try 'korridon-map render --help')
  [2]
  $ korridon-map render maze.txt --output=
  korridon-map render: option '--output' needs a value (try 'korridon-map render --help')
  [2]
  $ korridon-map render maze.txt -o out.png --scale 17
  korridon-map render: scale '17' is not a whole number from 1 to 16 (try 'korridon-map render --help')
  [2]
  $ korridon-map render missing.txt -o out.png
  korridon-map: missing.txt: cannot read: No such file or directory
  [2]
  $ korridon-map render maze.txt -o out.png --sprites missing.bmp
  korridon-map: missing.bmp: cannot load the sprite sheet
  [2]
A ./sprite.bmp the editor refuses gives way to the installed sheet, as in the editor:

  $ echo 'not a sheet' > sprite.bmp
  $ korridon-map render maze.txt -o out.png
  $ korridon-map render maze.txt -o maze.txt
  korridon-map: maze.txt: cannot write: it is one of the inputs; nothing was written
  [2]
  $ ls
  maze.png
  maze.txt
  out.png
  sprite.bmp
