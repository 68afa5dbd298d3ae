The tool's own help and version, and the usage errors of its command line. Every usage error is
one line on standard error and exit status 2.

  $ korridon-map --help
  Usage: korridon-map COMMAND [OPTION]... [FILE]...
  Checks, normalizes, renders, compares and merges Korridon map files, takes them to and from Tiled, and makes sprite sheets.
  
  Commands:
    check FILE...           report what would not survive opening and saving in the editor, and a team's level rules
    normalize FILE...       rewrite files in the written form, as the editor saves them
    render MAP              draw the field as a PNG picture
    export MAP              write the level as a Tiled map
    import IN               save a Tiled map as a map file
    diff OLD NEW            print the cells that differ between two levels
    merge BASE OURS THEIRS  merge two edits of a level cell by cell (a git merge driver)
    setup-git [PATTERN]     set up git to keep, merge and compare levels cell by cell
    sheet COMMAND           check, preview and make sprite sheets
  
    --help     show this help, or a command's help after the command
    --version  show the version
  
  Report bugs to the maintainer of this build of korridon-editor; it was built without an address (KORRIDON_BUG_TRACKER).
  $ korridon-map --version
  korridon-map (korridon-editor) 0.1.0
  Copyright (C) 2026 The Korridon level editor authors
  License MIT: <https://spdx.org/licenses/MIT.html>.
  This is free software: you are free to change and redistribute it.
  There is NO WARRANTY, to the extent permitted by law.
  $ korridon-map sheet --help
  Usage: korridon-map sheet COMMAND [OPTION]... [FILE]...
  Check, preview and make sprite sheets.
  
  Commands:
    check FILE...  say whether the editor loads each sprite sheet, and if not, why
    preview SHEET  draw a sheet's seven frames as the tool strip shows them
    convert PNG    make a sheet the editor loads from a PNG picture
  
    --help     show this help, or a command's help after the command

  $ korridon-map
  korridon-map: no command given (try 'korridon-map --help')
  [2]
  $ korridon-map frobnicate
  korridon-map: unknown command 'frobnicate' (try 'korridon-map --help')
  [2]
  $ korridon-map --frobnicate
  korridon-map: unknown option '--frobnicate' (try 'korridon-map --help')
  [2]
  $ korridon-map sheet
  korridon-map sheet: no command given (try 'korridon-map sheet --help')
  [2]
  $ korridon-map sheet frobnicate
  korridon-map sheet: unknown command 'frobnicate' (try 'korridon-map sheet --help')
  [2]
  $ korridon-map check
  korridon-map check: no FILE given (try 'korridon-map check --help')
  [2]
  $ korridon-map check --frobnicate x.txt
  korridon-map check: unknown option '--frobnicate' (try 'korridon-map check --help')
  [2]
