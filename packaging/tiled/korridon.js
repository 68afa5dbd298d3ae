// Korridon map files in Tiled: opens and saves the 26 x 13 levels of the Korridon level editor as
// the map format "Korridon map (*.txt)". The level rules live in korridon-map alone: a file is
// opened by `korridon-map export` to a temporary TMX that Tiled reads, and saved by writing a
// temporary TMX that `korridon-map import` turns into the map file.
//
// Install: copy this file into Tiled's extensions folder (~/.config/tiled/extensions/ on Linux).
// korridon-map is run from PATH, or from the path in the environment variable KORRIDON_MAP.

/* global tiled, Process, File */

(function () {
    "use strict";

    // Runs korridon-map with the arguments. sh looks the program up and passes every argument as
    // it is ("$@"), so no file name is ever read as shell words.
    function runTool(args) {
        var process = new Process();
        var script = 'exec "${KORRIDON_MAP:-korridon-map}" "$@"';
        var status = process.exec("/bin/sh", ["-c", script, "korridon-map"].concat(args), false);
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
        var text = (result.err || result.out || "").trim();
        return what + " failed (korridon-map exited with " + result.status + ")" +
            (text ? ":\n" + text : "");
    }

    tiled.registerMapFormat("korridon", {
        name: "Korridon map (*.txt)",
        extension: "txt",

        read: function (fileName) {
            var folder = makeTempFolder();
            var tmx = folder + "/level.tmx";
            try {
                var result = runTool(["export", "-o", tmx, "--", fileName]);
                // A cut-short map still exports, with its diagnostic; Tiled shows what was read.
                if (result.status !== 0) {
                    throw new Error(failure("Opening " + fileName, result));
                }
                if (result.err) {
                    tiled.warn(result.err.trim());
                }
                var map = tiled.mapFormat("tmx").read(tmx);
                if (!map) {
                    throw new Error("Tiled could not read the exported level " + tmx);
                }
                return map;
            } finally {
                removeTempFolder(folder, tmx);
            }
        },

        write: function (map, fileName) {
            var folder = makeTempFolder();
            var tmx = folder + "/level.tmx";
            try {
                var error = tiled.mapFormat("tmx").write(map, tmx);
                if (error) {
                    return "Cannot write the temporary TMX: " + error;
                }
                var result = runTool(["import", "-o", fileName, "--", tmx]);
                if (result.status !== 0) {
                    return failure("Saving " + fileName, result);
                }
                return "";
            } finally {
                removeTempFolder(folder, tmx);
            }
        }
    });
})();
