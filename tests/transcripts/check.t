check reads each file as the editor does and reports what opening and saving would change.

  $ korridon-map check --help
  Usage: korridon-map check [--quiet] [--format FORMAT] FILE...
  Reads each file as the editor does and prints one diagnostic a line,
  FILE:LINE:COLUMN: warning: MESSAGE, for everything that opening and saving would change,
  then a summary line. Lines end at LF, CR LF or a lone CR; lines and columns count from 1,
  columns in bytes. --format=json, sarif, github or gitlab writes the same findings for
  CI services and code review instead, files that cannot be read among them.
  
    --quiet          print the summary line only
    --format FORMAT  text (the default), json, sarif, github or gitlab
    --help           show this help
  
  Exit status: 0 when every file is in the written form, 1 when a diagnostic was printed,
  2 when a file could not be read.

A level in the written form:

  $ cp "$EXAMPLES/maze.txt" maze.txt
  $ korridon-map check maze.txt
  1 file checked, 1 clean, 0 diagnostics

A byte the editor does not know, and line ends other than CR LF:

  $ sed -e '1s/^#/x/' maze.txt > odd.txt
  $ tr -d '\r' < maze.txt > lf.txt
  $ korridon-map check odd.txt lf.txt maze.txt
  odd.txt:1:1: warning: unknown cell byte 0x78 (written as '-')
  lf.txt:1:27: warning: line end without CR: the row does not end here
  lf.txt:2:1: warning: read cut short: a cell byte outside the 26x13 grid ends the read; it and the 323 bytes after it are dropped
  3 files checked, 1 clean, 3 diagnostics
  [1]
  $ korridon-map check --quiet odd.txt maze.txt
  2 files checked, 1 clean, 1 diagnostic
  [1]

An empty file is a level with every cell empty, as the editor opens it:

  $ : > empty.txt
  $ korridon-map check empty.txt
  empty.txt:1:1: warning: missing lines: the file holds 0 of 13 rows (the rest written as '-')
  1 file checked, 0 clean, 1 diagnostic
  [1]

A row of 27 cells cuts the read short, as the editor's own read stops there:

  $ sed -e '2s/^#/##/' maze.txt > long.txt
  $ korridon-map check long.txt
  long.txt:2:27: warning: read cut short: a cell byte outside the 26x13 grid ends the read; it and the 310 bytes after it are dropped
  1 file checked, 0 clean, 1 diagnostic
  [1]

At most the first 100 diagnostics of a file are printed, then how many more there were:

  $ python3 -c "print(('x-' * 13 + '\r\n') * 7 + 'x-' * 10 + '-' * 6 + ('\r\n' + '-' * 26) * 5, end='\r\n')" > many.txt
  $ korridon-map check many.txt | tail -n 2
  many.txt: note: 1 more diagnostic not shown (the first 100 are)
  1 file checked, 0 clean, 101 diagnostics
  $ korridon-map check --format=github many.txt | tail -n 2
  ::notice file=many.txt,title=korridon-map not-shown::1 more diagnostic not shown (the first 100 are)
  1 file checked, 0 clean, 101 diagnostics

A file that cannot be read is exit status 2, whatever the others hold:

  $ korridon-map check odd.txt missing.txt maze.txt
  korridon-map: missing.txt: cannot read: No such file or directory
  odd.txt:1:1: warning: unknown cell byte 0x78 (written as '-')
  2 files checked, 1 clean, 1 diagnostic, 1 unreadable
  [2]

The same findings for CI services:

  $ korridon-map check --format=json odd.txt
  {"version":1,"tool":{"name":"korridon-map","version":"0.1.0"},"command":"check","findings":[
  {"file":"odd.txt","line":1,"column":1,"severity":"warning","rule":"unknown-byte","message":"unknown cell byte 0x78 (written as '-')","fix":"written as '-'"}
  ],"summary":{"checked":1,"clean":0,"diagnostics":1,"unreadable":0},"status":1}
  [1]
  $ korridon-map check --format=github odd.txt missing.txt
  korridon-map: missing.txt: cannot read: No such file or directory
  ::warning file=odd.txt,line=1,col=1,title=korridon-map unknown-byte::unknown cell byte 0x78 (written as '-')
  ::error file=missing.txt,title=korridon-map unreadable::cannot read: No such file or directory
  1 file checked, 0 clean, 1 diagnostic, 1 unreadable
  [2]

Usage errors:

  $ korridon-map check --quiet --format=json odd.txt
  korridon-map check: --quiet is for the text format only (try 'korridon-map check --help')
  [2]
  $ korridon-map check --format=xml odd.txt
  korridon-map check: unknown format 'xml' (text, json, sarif, github or gitlab) (try 'korridon-map check --help')
  [2]
  $ korridon-map check --format odd.txt
  korridon-map check: no FILE given (try 'korridon-map check --help')
  [2]
