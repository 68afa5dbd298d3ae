// Korridon map files in Tiled: opens and saves the 26 x 13 levels of the Korridon level editor as
// the map format "Korridon map" (*.txt). The level rules live in korridon-map alone: a file is
// opened by `korridon-map export` to a temporary TMX that Tiled reads, and saved by writing a
// temporary TMX that `korridon-map import` turns into the map file. A level is exported in its
// own folder, so its tileset is the sprite.bmp beside it, else the installed one: the sheet the
// editor shows when started in that folder.
//
// Install: copy this file into Tiled's extensions folder (~/.config/tiled/extensions/ on Linux),
// or into the extensions folder beside a Tiled project such as korridon.tiled-project.
// korridon-map is run from PATH, or from the path in the environment variable KORRIDON_MAP.

/* global tiled, Process, File, FileInfo */

(function () {
    "use strict";

    // korridon-map as an absolute path, found by sh on PATH or at $KORRIDON_MAP in the folder
    // Tiled runs in, and that folder, to make relative names absolute. The program is found
    // before anything runs in a level's folder, so a file there is never the program run, not
    // even with "." on PATH. No name is ever read as shell words.
    function findTool() {
        var process = new Process();
        var script = 'p=$(command -v -- "${KORRIDON_MAP:-korridon-map}") && ' +
            'case $p in */*) printf "%s\\n" "$p" && pwd -P ;; *) false ;; esac';
        var status = process.exec("/bin/sh", ["-c", script], false);
        var out = process.readStdOut();
        process.close();
        var end = out.indexOf("\n");
        if (status !== 0 || end < 0) {
            throw new Error("korridon-map was not found on PATH (nor at $KORRIDON_MAP)");
        }
        var here = out.substring(end + 1).replace(/\n$/, "");
        var absolute = function (path) {
            return FileInfo.isAbsolutePath(path) ? path : here + "/" + path;
        };
        return {program: absolute(out.substring(0, end)), absolute: absolute};
    }

    // Runs korridon-map with the arguments, each passed as it is, in folder when one is given.
    function runTool(tool, args, folder) {
        var process = new Process();
        if (folder) {
            process.workingDirectory = folder;
        }
        var status = process.exec(tool.program, args, false);
        var result = {
            status: status,
            out: process.readStdOut(),
            err: process.readStdErr()
        };
        process.close();
        return result;
    }

    // A folder of our own for the temporary TMX: mktemp makes it private (mode 0700) with a
    // name nobody could have guessed, so nothing else can put a file or a link where it goes.
    function makeTempFolder() {
        var process = new Process();
        var status = process.exec("mktemp", ["-d", "-t", "korridon-tiled.XXXXXXXXXX"], false);
        var folder = process.readStdOut().trim();
        process.close();
        if (status !== 0 || folder === "") {
            throw new Error("cannot make a temporary folder (mktemp exited with " + status + ")");
        }
        return folder;
    }

    function removeTempFolder(folder, file) {
        if (File.exists(file)) {
            File.remove(file);
        }
        var process = new Process();
        process.exec("rmdir", ["--", folder], false);
        process.close();
    }

    function failure(what, result) {
        if (result.status < 0) {
            return what + " failed: korridon-map could not be run";
        }
        var text = (result.err || result.out || "").trim();
        return what + " failed (korridon-map exited with " + result.status + ")" +
            (text ? ":\n" + text : "");
    }

    // The temporary TMX is no file of the designer's: wherever korridon-map names it, with or
    // without a place in it (a line of XML nobody saw), the level being saved is named instead.
    function naming(text, tmx, level) {
        var escaped = tmx.replace(/[.*+?^${}()|[\]\\\/]/g, "\\$&");
        return text.replace(new RegExp(escaped + "(:[^:\\s]+)?(?=:)", "g"), level);
    }

    // A map file's line and column are counted from 1; Tiled counts its tiles from 0, so the
    // counting is said where a place is given.
    function withCounting(line) {
        return line.replace(/^(.*?):(\d+):(\d+): (warning|error): (.*)$/,
            function (all, file, row, column, kind, text) {
                return file + ":" + row + ":" + column + ": " + kind + ": " + text +
                    " (line " + row + ", column " + column + " of the file, counted from 1)";
            });
    }

    // A failure's reason goes to Tiled's dialog (the returned text or the thrown error) and also
    // to standard error, where tiled --export-map shows nothing else of it.
    function reported(text) {
        console.error(text);
        return text;
    }

    tiled.registerMapFormat("korridon", {
        // Tiled adds " (*.txt)" from the extension itself.
        name: "Korridon map",
        extension: "txt",

        read: function (fileName) {
            var tool = findTool();
            var level = tool.absolute(fileName);
            var folder = tool.absolute(makeTempFolder());
            var tmx = folder + "/level.tmx";
            try {
                // In the level's folder, as the editor started there finds its sheet.
                var result = runTool(tool, ["export", "-o", tmx, "--", level], FileInfo.path(level));
                // A cut-short map still exports, with its diagnostic; Tiled shows what was read.
                if (result.status !== 0) {
                    throw new Error(failure("Opening " + fileName, result));
                }
                result.err.split("\n").forEach(function (line) {
                    if (line.trim() !== "") {
                        tiled.warn(withCounting(line));
                        console.warn(withCounting(line));
                    }
                });
                var map = tiled.mapFormat("tmx").read(tmx);
                if (!map) {
                    throw new Error("Tiled could not read " + fileName + " as korridon-map " +
                        "exported it");
                }
                return map;
            } finally {
                removeTempFolder(folder, tmx);
            }
        },

        write: function (map, fileName) {
            var tool;
            var folder;
            try {
                tool = findTool();
                folder = makeTempFolder();
            } catch (e) {
                return reported("Saving " + fileName + " failed: " + e.message);
            }
            var tmx = folder + "/level.tmx";
            try {
                var error = tiled.mapFormat("tmx").write(map, tmx);
                if (error) {
                    return reported("Saving " + fileName + " failed: Tiled could not write the " +
                        "map for korridon-map: " + naming(error, tmx, fileName));
                }
                var result = runTool(tool, ["import", "-o", fileName, "--", tmx]);
                if (result.status !== 0) {
                    result.err = naming(result.err, tmx, fileName);
                    result.out = naming(result.out, tmx, fileName);
                    return reported(failure("Saving " + fileName, result));
                }
                return "";
            } finally {
                removeTempFolder(folder, tmx);
            }
        }
    });
})();
