check reads each file as the editor does and reports what opening and saving would change.

  $ korridon-map check --help
  Usage: korridon-map check [--quiet] [--format FORMAT] [--config FILE | --isolated] [--select RULE,...] [--ignore RULE,...] FILE...
  Reads each file as the editor does and prints one diagnostic a line,
  FILE:LINE:COLUMN: warning: MESSAGE [RULE], for everything that opening and saving would
  change, then a summary line. Lines end at LF, CR LF or a lone CR; lines and columns count
  from 1, columns in bytes. --format writes the same findings for CI services and code
  review instead, files that cannot be read among them.
  A team's own rules come from the korridon.toml nearest to each level, in its folder or
  one above it (or from --config FILE); their findings follow the built-in ones, at the
  cell that breaks them, with the team's severity. A korridon.toml in a folder that
  another user owns or may write is not taken, with a note.
  
    --quiet            print the summary line only
    --format FORMAT    text (the default), json, sarif, github or gitlab
    --config FILE      the team's rules from FILE for every level
    --isolated         no team rules: the built-in rules alone
    --select RULE,...  only these rules, built-in or the team's
    --ignore RULE,...  not these rules
    --help             show this help
  
  Formats (--format):
    text    lines for people and editors, as compilers write them
    json    korridon-map's own JSON report
    sarif   a SARIF 2.1.0 log, for code scanning
    github  GitHub Actions workflow commands: annotations on the lines
    gitlab  GitLab's code-quality report
  
  Rules (see man korridon-map):
    cut-short        warning  a cell byte outside the 26x13 grid ends the read; the rest is dropped
    lf-only          warning  a line end without CR, which does not end the row
    cr-only          warning  a line end without LF
    lower-case       warning  a lower-case 'p' or 'c'
    space            warning  a space, read as an empty cell
    control-byte     warning  a control byte that the reader ignores
    unknown-byte     warning  a cell byte that reads as an empty cell
    short-line       warning  a row of fewer than 26 cells
    missing-lines    warning  a file of fewer than 13 rows
    no-line-end      warning  the last line has no line end
    extra-line-end   warning  line ends after the 13th row
    byte-order-mark  warning  a UTF-8 byte-order mark, read as three empty cells
    unreadable       error    a file that could not be read
    not-shown        note     diagnostics of a file beyond the first 100
    would-change     warning  a file that normalize would rewrite
  
  Exit status: 0 when no rule found anything but notes, 1 on a finding of severity warning
  or error, 2 when a file could not be read or a korridon.toml could not be used.

A level in the written form:

  $ cp "$EXAMPLES/maze.txt" maze.txt
  $ korridon-map check maze.txt
  1 file checked, 1 clean, 0 diagnostics

A byte the editor does not know, and line ends other than CR LF:

  $ sed -e '1s/^#/x/' maze.txt > odd.txt
  $ tr -d '\r' < maze.txt > lf.txt
  $ korridon-map check odd.txt lf.txt maze.txt
  odd.txt:1:1: warning: unknown cell byte 0x78 (written as '-') [unknown-byte]
  lf.txt:1:27: warning: line end without CR: the row does not end here (likely git's line-end conversion, text=auto or core.autocrlf: 'korridon-map setup-git' marks levels -text, and 'normalize --lf-line-ends' repairs a file without CR) [lf-only]
  lf.txt:2:1: warning: read cut short: a cell byte outside the 26x13 grid ends the read; it and the 323 bytes after it are dropped [cut-short]
  3 files checked, 1 clean, 3 diagnostics
  [1]
  $ korridon-map check --quiet odd.txt maze.txt
  2 files checked, 1 clean, 1 diagnostic
  [1]

An empty file is a level with every cell empty, as the editor opens it:

  $ : > empty.txt
  $ korridon-map check empty.txt
  empty.txt:1:1: warning: missing lines: the file holds 0 of 13 rows (the rest written as '-') [missing-lines]
  1 file checked, 0 clean, 1 diagnostic
  [1]

A row of 27 cells cuts the read short, as the editor's own read stops there:

  $ sed -e '2s/^#/##/' maze.txt > long.txt
  $ korridon-map check long.txt
  long.txt:2:27: warning: read cut short: a cell byte outside the 26x13 grid ends the read; it and the 310 bytes after it are dropped [cut-short]
  1 file checked, 0 clean, 1 diagnostic
  [1]

At most the first 100 diagnostics of a file are printed, then how many more there were:

  $ python3 -c "print(('x-' * 13 + '\r\n') * 7 + 'x-' * 10 + '-' * 6 + ('\r\n' + '-' * 26) * 5, end='\r\n')" > many.txt
  $ korridon-map check many.txt | tail -n 2
  many.txt: note: 1 more diagnostic not shown (the first 100 are) [not-shown]
  1 file checked, 0 clean, 101 diagnostics
  $ korridon-map check --format=github many.txt | tail -n 2
  ::notice title=korridon-map annotations not shown::100 warnings written; GitHub shows the first 10 of each type in a step: the step's log has them all, and check --format=sarif gives them all to code scanning
  1 file checked, 0 clean, 101 diagnostics

A file that cannot be read is exit status 2, whatever the others hold:

  $ korridon-map check odd.txt missing.txt maze.txt
  korridon-map: missing.txt: cannot read: No such file or directory
  odd.txt:1:1: warning: unknown cell byte 0x78 (written as '-') [unknown-byte]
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
