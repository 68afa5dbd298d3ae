merge merges two edits of a level cell by cell.

  $ korridon-map merge --help
  Usage: korridon-map merge [-o OUT.txt] [--name NAME] [--png OUT.png] BASE OURS THEIRS
  Merges the changes from BASE to OURS and to THEIRS cell by cell: a cell changed on one
  side takes that side's kind, one changed alike on both takes it, one changed differently
  on both is a conflict. The result is saved into OURS (as git's merge driver
  'korridon-map merge --name=%P -- %O %A %B' must) in the written form, as the editor
  saves; with conflicts it holds our kind in each, so it stays a level, and each conflict is
  printed FILE:LINE:COLUMN: conflict: base 'X', ours 'Y', theirs 'Z'. The picture shows the
  result with each conflict outlined in magenta and their kind at half size in its corner.
  A side that cannot be read, or whose read was cut short, stops the merge: nothing is
  written. So does an OURS or THEIRS that ends early (an empty file, fewer than 13 lines, a
  line of fewer than 26 cells), which would pass its missing cells off as erased. BASE may
  end early (git's empty base of a file both sides added): each cell it lacks where the
  sides differ is a conflict, printed with 'no base' for the base's kind.
  
    -o, --output OUT.txt  write the result here instead of into OURS; - for standard output
    --name NAME           the file the conflict lines name (git's %P; default: the one written)
    --png OUT.png         also draw the result with each conflict outlined
    --sprites SHEET.bmp   the sprite sheet (default: ./sprite.bmp, else the installed one)
    --scale N             enlarge every pixel to N x N, N from 1 to 16 (default: 1)
    --help                show this help
  
  Exit status: 0 when merged without conflicts, 1 with conflicts, 2 when a side could not be
  read, was cut short or ends early, or the result could not be written.

  $ cp "$EXAMPLES/maze.txt" base.txt
  $ sed -e '2s/P/-/' base.txt > ours.txt
  $ sed -e '3s/^#-/#\$/' base.txt > theirs.txt

Edits of different cells merge cleanly, into OURS unless -o says where:

  $ korridon-map merge base.txt ours.txt theirs.txt -o merged.txt
  merged.txt: merged, 1 cell from ours, 1 from theirs, 0 changed alike
  $ korridon-map diff base.txt merged.txt
  merged.txt:2:2: 'P' -> '-'
  merged.txt:3:2: '-' -> '$'
  merged.txt: 2 cells changed
  [1]
  $ korridon-map merge -o - base.txt ours.txt theirs.txt > out.txt
  ours.txt: merged, 1 cell from ours, 1 from theirs, 0 changed alike
  $ head -n 3 out.txt
  ##########################\r (esc)
  #----#-------#-----------#\r (esc)
  #$##-#-#####-#-#########-#\r (esc)

The same cell changed differently on both sides is a conflict, and OURS keeps its kind:

  $ sed -e '2s/P/\$/' base.txt > other.txt
  $ korridon-map merge --name level.txt base.txt ours.txt other.txt
  level.txt:2:2: conflict: base 'P', ours '-', theirs '$'
  level.txt: 1 conflict, our kind kept in each; 0 cells from theirs merged
  [1]
  $ korridon-map diff base.txt ours.txt
  ours.txt:2:2: 'P' -> '-'
  ours.txt: 1 cell changed
  [1]

A side that is not a whole level stops the merge, and nothing is written: a last row short by
one cell, twelve rows, a side that cannot be read:

  $ rm out.txt

  $ head -c 361 base.txt > short.txt
  $ korridon-map merge base.txt theirs.txt short.txt -o out.txt
  short.txt:13:26: error: THEIRS ends early: row 13 holds 25 of 26 cells; cannot merge a side that is not a whole level
  [2]
  $ head -c 334 base.txt > short.txt
  $ korridon-map merge base.txt short.txt theirs.txt -o out.txt
  short.txt:12:27: error: OURS ends early: the file holds 12 of 13 rows; cannot merge a side that is not a whole level
  [2]
  $ korridon-map merge base.txt missing.txt theirs.txt -o out.txt
  korridon-map: missing.txt: cannot read: No such file or directory
  [2]
  $ ls out.txt
  ls: cannot access 'out.txt': No such file or directory
  [2]

The last row's line end may be missing, as the editor reads it:

  $ head -c 362 base.txt > short.txt
  $ korridon-map merge base.txt short.txt theirs.txt -o out.txt
  out.txt: merged, 0 cells from ours, 1 from theirs, 0 changed alike

The result is never written over an input other than OURS:

  $ korridon-map merge base.txt ours.txt theirs.txt -o theirs.txt
  korridon-map: theirs.txt: cannot save: it is one of the inputs; nothing was written
  [2]
  $ korridon-map merge base.txt ours.txt theirs.txt -o base.txt
  korridon-map: base.txt: cannot save: it is one of the inputs; nothing was written
  [2]
  $ korridon-map merge base.txt ours.txt theirs.txt -o theirs.txt --png merged.png
  korridon-map: theirs.txt: cannot save: it is one of the inputs; nothing was written
  [2]
  $ ls merged.png
  ls: cannot access 'merged.png': No such file or directory
  [2]
  $ cp "$EXAMPLES/sprite.bmp" sprite.bmp
  $ korridon-map merge base.txt ours.txt theirs.txt -o merged.txt --png sprite.bmp
  korridon-map: sprite.bmp: cannot write: it is one of the inputs; nothing was written
  [2]

Usage errors:

  $ korridon-map merge base.txt ours.txt
  korridon-map merge: no THEIRS given (try 'korridon-map merge --help')
  [2]
  $ korridon-map merge base.txt ours.txt theirs.txt --scale 0
  korridon-map merge: scale '0' is not a whole number from 1 to 16 (try 'korridon-map merge --help')
  [2]
