diff prints the cells that differ between two levels.

  $ korridon-map diff --help
  Usage: korridon-map diff [--png OUT.png [--scale N] [--sprites SHEET.bmp]] OLD NEW
  Reads both files as the editor does and prints one line per changed cell,
  NEW:LINE:COLUMN: 'OLD-KIND' -> 'NEW-KIND', lines and columns of the written form counted
  from 1, then a summary line. Files that differ only in bytes the editor reads alike are
  the same level. The picture shows the new level as render draws it, each changed cell
  outlined in magenta with its old kind at half size in its top-left corner (--scale 2
  reads well). Also takes the 7 or 9 arguments git gives an external diff (git's path
  names the lines); /dev/null, git's missing side, is no level: the empty field. git puts
  the path first, so its command is 'korridon-map diff --': a path that begins with '-'
  is then a path, not an option.
  
    --png OUT.png        also draw the new level with each changed cell outlined
    --sprites SHEET.bmp  the sprite sheet (default: ./sprite.bmp, else the installed one)
    --scale N            enlarge every pixel to N x N, N from 1 to 16 (default: 1)
    --help               show this help
  
  Exit status: 0 when the levels are the same cell for cell, 1 when they differ, 2 on an error;
  called by git with its arguments, 0 whether they differ or not.

  $ cp "$EXAMPLES/maze.txt" old.txt
  $ sed -e '2s/P/-/' -e '3s/^#-/#\$/' old.txt > new.txt
  $ korridon-map diff old.txt old.txt
  old.txt: 0 cells changed
  $ korridon-map diff old.txt new.txt
  new.txt:2:2: 'P' -> '-'
  new.txt:3:2: '-' -> '$'
  new.txt: 2 cells changed
  [1]
A byte the editor does not know reads as an empty cell, so it changes no cell:

  $ sed -e '2s/P-/Px/' old.txt > odd.txt
  $ korridon-map diff old.txt odd.txt
  odd.txt: 0 cells changed

With a picture of the new level, the changed cells outlined:

  $ korridon-map diff --png changes.png old.txt new.txt > /dev/null
  [1]
  $ head -c 4 changes.png | od -An -c
   211   P   N   G

As git's external diff (path, old file, hex, mode, new file, hex, mode), always exit 0:

  $ hex1=1111111111111111111111111111111111111111 hex2=2222222222222222222222222222222222222222
  $ korridon-map diff -- level.txt old.txt $hex1 100644 new.txt $hex2 100644
  level.txt:2:2: 'P' -> '-'
  level.txt:3:2: '-' -> '$'
  level.txt: 2 cells changed

Errors:

  $ korridon-map diff old.txt missing.txt
  korridon-map: missing.txt: cannot read: No such file or directory
  [2]
  $ korridon-map diff old.txt
  korridon-map diff: needs OLD and NEW, or git's 7 or 9 arguments; got 1 (try 'korridon-map diff --help')
  [2]
  $ korridon-map diff --png - old.txt new.txt
  korridon-map diff: --png needs a file name: standard output carries the cell lines (try 'korridon-map diff --help')
  [2]

The picture is never written over the sheet it is drawn with, nor over a level:

  $ cp "$EXAMPLES/sprite.bmp" sprite.bmp
  $ korridon-map diff --png sprite.bmp old.txt new.txt
  new.txt:2:2: 'P' -> '-'
  new.txt:3:2: '-' -> '$'
  new.txt: 2 cells changed
  korridon-map: sprite.bmp: cannot write: it is one of the inputs; nothing was written
  [2]
  $ korridon-map diff --png new.txt old.txt new.txt
  new.txt:2:2: 'P' -> '-'
  new.txt:3:2: '-' -> '$'
  new.txt: 2 cells changed
  korridon-map: new.txt: cannot write: it is one of the inputs; nothing was written
  [2]
  $ cmp sprite.bmp "$EXAMPLES/sprite.bmp"
