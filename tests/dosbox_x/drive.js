// drive: runs one DOS session headless in DOSBox-X (or DOSBox) through the npm package
// `emulators`, for the tests. The files of a host directory go onto the emulated disk, the
// session's autoexec runs, keys are typed, the screen is saved, and when the autoexec has
// written DONE.TXT every file of the disk comes back into the directory.
//
//   node drive.js EMULATOR DIRECTORY CONFIG SECONDS [WORD...]
//
// EMULATOR is dosbox-x or dosbox; CONFIG the dosbox.conf to run (its autoexec mounts the
// disk's root as "mount c ." and ends by writing DONE.TXT); SECONDS bounds the whole session.
// Each WORD is a key name (esc, enter, up, down, left, right, a to z, 0 to 9), "menu" to wait
// until the screen shows the menu's background, "pause" to wait two seconds (for the screen to
// come to rest), "shot:NAME" to save the screen as NAME, a
// binary PPM (P6), into the directory, or "file:NAME" to wait until NAME is on the disk.
// Exit status: 0 when the session ended, 2 when it ran out of time, 3 when it ended before
// a "menu" was shown (the files come back in both cases), 1 on a fault of the driver itself.
//
// The package's DOSBox-X now and then aborts inside its WebAssembly (a RuntimeError) while DOS
// starts programs, with no program of ours involved: a .COM that only reads the MSW, run forty
// times in one session, meets it about one session in three; two in ten menu sessions under
// VCPI meet it, none in ten in plain DOS. Each session therefore runs in a child process of its
// own; when the emulator aborts, the directory is put back as it was and the session runs
// again, up to five times in all, within the same time, and drive-retries.log beside CONFIG
// says so.
"use strict";

const fs = require("fs");
const path = require("path");
const { spawnSync } = require("child_process");

const MODULES = process.env.BRIVANE_EMULATORS_DIR || path.join(__dirname, "node_modules");
const PACKAGE = path.join(MODULES, "emulators", "dist");
const POLL_MS = 50;
const KEY_HOLD_MS = 150;   // long enough for the menu's once-a-frame look at its key table
const KEY_GAP_MS = 500;
const EMULATOR_ABORTED = 4;   // a child's status: the emulator aborted, the session may run again
const ATTEMPTS = 5;
const CHILD = "BRIVANE_DRIVE_SESSION";

// The package's key codes (GLFW's).
function key_code(name) {
    const named = { esc: 256, enter: 257, tab: 258, backspace: 259, right: 262, left: 263,
                    down: 264, up: 265, space: 32, shift: 340 };
    if (name in named)
        return named[name];
    if (/^[a-z]$/.test(name))
        return name.toUpperCase().charCodeAt(0);
    if (/^[0-9]$/.test(name))
        return name.charCodeAt(0);
    return -1;
}

// The package's screenshot builds a browser's ImageData; Node has none.
global.ImageData = class {
    constructor(data, width, height) {
        this.data = data;
        this.width = width;
        this.height = height;
    }
};

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Every file of the tree under the disk's root, as paths with "/".
function files_of(node, prefix, out) {
    for (const child of node.nodes || []) {
        const name = prefix ? prefix + "/" + child.name : child.name;
        if (child.nodes === null)
            out.push(name);
        else if (child.name !== ".jsdos")
            files_of(child, name, out);
    }
    return out;
}

function files_in(directory, prefix, out) {
    for (const entry of fs.readdirSync(path.join(directory, prefix), { withFileTypes: true })) {
        const name = prefix ? prefix + "/" + entry.name : entry.name;
        if (entry.isDirectory())
            files_in(directory, name, out);
        else
            out.push(name);
    }
    return out;
}

// The menu's background, #1133AA faded in, in the frame's middle row.
function menu_shown(image) {
    const row = Math.floor(image.height * 3 / 4);
    for (let x = 0; x < image.width; x++) {
        const i = (row * image.width + x) * 4;
        const r = image.data[i], g = image.data[i + 1], b = image.data[i + 2];
        if (b > 150 && g > 30 && g < 110 && r < 60)
            return true;
    }
    return false;
}

function ppm_of(image) {
    const header = Buffer.from(`P6\n${image.width} ${image.height}\n255\n`);
    const body = Buffer.alloc(image.width * image.height * 3);
    for (let i = 0, j = 0; i < image.width * image.height * 4; i += 4, j += 3) {
        body[j] = image.data[i];
        body[j + 1] = image.data[i + 1];
        body[j + 2] = image.data[i + 2];
    }
    return Buffer.concat([header, body]);
}

async function main() {
    const [emulator, directory, config, seconds, ...words] = process.argv.slice(2);
    const deadline = Date.now() + Number(seconds) * 1000;
    require(path.join(PACKAGE, "emulators.js"));
    const emulators = global.emulators;
    emulators.pathPrefix = PACKAGE + "/";
    const init = files_in(directory, "", []).map((name) => ({
        // A copy of its own: a small file's Buffer is a view into a shared pool, and the
        // package takes the whole underlying buffer.
        path: name, contents: new Uint8Array(fs.readFileSync(path.join(directory, name))) }));
    init.push({ dosboxConf: fs.readFileSync(config, "utf8"), jsdosConf: { version: "8" } });
    const start = emulator === "dosbox" ? emulators.dosboxNode : emulators.dosboxXNode;
    const ci = await start.call(emulators, init);
    let log = "";
    ci.events().onStdout((text) => { log += text; });

    const on_disk = async (name) => files_of(await ci.fsTree(), "", []).includes(name);
    const until = async (test) => {
        while (Date.now() < deadline) {
            if (await test())
                return true;
            await pause(POLL_MS);
        }
        return false;
    };
    let timed_out = false;
    let ended = false;   // the autoexec is done: nothing more will show
    let menu_seen = false;
    for (const word of words) {
        if (ended)
            break;
        if (word === "menu") {
            timed_out = !(await until(async () => {
                if (await on_disk("DONE.TXT"))
                    return ended = true;
                try {
                    return menu_seen = menu_shown(await ci.screenshot());
                } catch (error) {
                    return false;   // no frame yet
                }
            }));
        } else if (word === "pause") {
            await pause(2000);
        } else if (word.startsWith("shot:")) {
            fs.writeFileSync(path.join(directory, word.slice(5)), ppm_of(await ci.screenshot()));
        } else if (word.startsWith("file:")) {
            timed_out = !(await until(() => on_disk(word.slice(5))));
        } else {
            const code = key_code(word);
            if (code < 0)
                throw new Error("unknown key " + word);
            ci.sendKeyEvent(code, true);
            await pause(KEY_HOLD_MS);
            ci.sendKeyEvent(code, false);
            await pause(KEY_GAP_MS);
        }
        if (timed_out) {
            process.stderr.write("drive: gave up at " + word + "\n");
            break;
        }
    }
    if (!timed_out)
        timed_out = !(await until(() => on_disk("DONE.TXT")));
    for (const name of files_of(await ci.fsTree(), "", [])) {
        fs.mkdirSync(path.dirname(path.join(directory, name)), { recursive: true });
        fs.writeFileSync(path.join(directory, name), await ci.fsReadFile(name));
    }
    fs.writeFileSync(path.join(directory, "console.log"), log);
    process.exit(timed_out ? 2 : ended && words.includes("menu") && !menu_seen ? 3 : 0);
}

function remove_all(directory) {
    for (const entry of fs.readdirSync(directory))
        fs.rmSync(path.join(directory, entry), { recursive: true, force: true });
}

// Runs the session in a child, again when the emulator aborted, with the directory as it was.
function supervise() {
    const [emulator, directory, config, seconds, ...words] = process.argv.slice(2);
    const deadline = Date.now() + Number(seconds) * 1000;
    const snapshot = files_in(directory, "", []).map((name) => [
        name, fs.readFileSync(path.join(directory, name))]);
    for (let attempt = 1;; attempt++) {
        const left = Math.max(1, Math.ceil((deadline - Date.now()) / 1000));
        const child = spawnSync(process.execPath,
                                [__filename, emulator, directory, config, String(left), ...words],
                                { env: { ...process.env, [CHILD]: "1" },
                                  stdio: ["ignore", "inherit", "pipe"],
                                  timeout: (left + 15) * 1000, maxBuffer: 1 << 26 });
        const again = child.status === EMULATOR_ABORTED && attempt < ATTEMPTS &&
                      Date.now() < deadline;
        if (!again) {
            process.stderr.write(child.stderr || "");
            process.exit(child.status === null ? 2 : child.status);
        }
        fs.appendFileSync(path.join(path.dirname(config), "drive-retries.log"),
                          `attempt ${attempt}: the emulator aborted; running the session again\n`);
        remove_all(directory);
        for (const [name, bytes] of snapshot) {
            fs.mkdirSync(path.dirname(path.join(directory, name)), { recursive: true });
            fs.writeFileSync(path.join(directory, name), bytes);
        }
    }
}

function aborted(error) {
    process.stderr.write("drive: " + (error && error.stack || error) + "\n");
    process.exit(error instanceof WebAssembly.RuntimeError ? EMULATOR_ABORTED : 1);
}

if (process.env[CHILD]) {
    process.on("uncaughtException", aborted);
    main().catch(aborted);
} else {
    supervise();
}
