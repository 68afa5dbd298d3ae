normalize rewrites files as the editor saves them.

  $ korridon-map normalize --help
  Usage: korridon-map normalize [--check [--format FORMAT]] [--force | --lf-line-ends] FILE...
  Rewrites each file as the editor saves it: 13 lines of 26 cells, each ended by CR LF.
  Files already in that form are left untouched. A file is replaced only once its new
  content is safely on disk; links are followed and permissions kept. With --check,
  --format reports the files that would change for CI services and code review.
  --lf-line-ends repairs levels whose CRs git's line-end conversion took: in a file that
  holds no CR at all, each LF ends a row; a file that holds any CR, or that is still cut
  short, is refused.
  
    --check          change nothing; exit 1 when a file would change
    --force          also rewrite files whose read was cut short, dropping their tail
    --format FORMAT  text (the default), json, sarif, github or gitlab
    --lf-line-ends   read LF as the row end in files without CR (git converted them)
    --help           show this help
  
  Formats (--format):
    text    lines for people and editors, as compilers write them
    json    korridon-map's own JSON report
    sarif   a SARIF 2.1.0 log, for code scanning
    github  GitHub Actions workflow commands: annotations on the lines
    gitlab  GitLab's code-quality report
  
  Exit status: 0 when every file is in the written form, 1 when a file would change
  (--check) or was refused, 2 when a file could not be read or saved.

  $ cp "$EXAMPLES/maze.txt" maze.txt
  $ tr -d '\r' < maze.txt > lf.txt
  $ sed -e '1s/^#/x/' maze.txt > odd.txt

--check changes nothing and says what would change:

  $ korridon-map normalize --check maze.txt lf.txt odd.txt
  lf.txt:2:1: warning: read cut short: a cell byte outside the 26x13 grid ends the read; it and the 323 bytes after it are dropped [cut-short]
  korridon-map: lf.txt: refused: normalizing would drop what the read did not reach (--force drops it)
  odd.txt: would change
  [1]
  $ korridon-map normalize --check --format=github lf.txt
  korridon-map: lf.txt: refused: normalizing would drop what the read did not reach (--force drops it)
  ::warning file=lf.txt,line=2,col=1,title=korridon-map cut-short::read cut short: a cell byte outside the 26x13 grid ends the read; it and the 323 bytes after it are dropped
  [1]

Without it, the files are rewritten; one already in the written form is left as it is. The
editor ends a row only at CR LF or a lone CR, so a file of LF line ends reads as one long row,
cut short, and is refused:

  $ korridon-map normalize maze.txt lf.txt odd.txt
  lf.txt:2:1: warning: read cut short: a cell byte outside the 26x13 grid ends the read; it and the 323 bytes after it are dropped [cut-short]
  korridon-map: lf.txt: refused: normalizing would drop what the read did not reach (--force drops it)
  odd.txt: normalized
  [1]
  $ korridon-map normalize odd.txt
  $ korridon-map check --quiet odd.txt
  1 file checked, 1 clean, 0 diagnostics

A file whose read was cut short is refused, unless --force drops what the read did not reach:

  $ sed -e '2s/^#/##/' maze.txt > long.txt
  $ korridon-map normalize long.txt
  long.txt:2:27: warning: read cut short: a cell byte outside the 26x13 grid ends the read; it and the 310 bytes after it are dropped [cut-short]
  korridon-map: long.txt: refused: normalizing would drop what the read did not reach (--force drops it)
  [1]
  $ korridon-map normalize --force long.txt
  long.txt: normalized
  $ korridon-map check --quiet long.txt
  1 file checked, 1 clean, 0 diagnostics

A file that cannot be read is exit status 2, also beside a refused one:

  $ sed -e '2s/^#/##/' maze.txt > long.txt
  $ korridon-map normalize missing.txt long.txt
  korridon-map: missing.txt: cannot read: No such file or directory
  long.txt:2:27: warning: read cut short: a cell byte outside the 26x13 grid ends the read; it and the 310 bytes after it are dropped [cut-short]
  korridon-map: long.txt: refused: normalizing would drop what the read did not reach (--force drops it)
  [2]
  $ korridon-map normalize --check missing.txt lf.txt
  korridon-map: missing.txt: cannot read: No such file or directory
  lf.txt:2:1: warning: read cut short: a cell byte outside the 26x13 grid ends the read; it and the 323 bytes after it are dropped [cut-short]
  korridon-map: lf.txt: refused: normalizing would drop what the read did not reach (--force drops it)
  [2]

Usage errors:

  $ korridon-map normalize --format=json lf.txt
  korridon-map normalize: --format needs --check (try 'korridon-map normalize --help')
  [2]
  $ korridon-map normalize
  korridon-map normalize: no FILE given (try 'korridon-map normalize --help')
  [2]
