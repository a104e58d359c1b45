// The player's data folder in the browser's storage (IndexedDB), for the browser backend.
//
// The folder itself lives in the page's memory file system; this keeps a copy of it in
// IndexedDB, laid out as Emscripten's IDBFS lays it out (database named after the folder,
// store FILE_DATA, one entry per file keyed by its path), so that a player's earlier files
// still load. Unlike IDBFS it hears when the browser refuses a save (an aborted
// transaction included), gives up after a time limit, stores only the files named to it,
// and lets tabs of the game take turns through the Web Locks API. The player's own pictures
// ("own-" and eight hexadecimal digits ".bmp" in the pictures folder) are kept with them, in
// the same store; the folder's shipped pictures come from the page.
//
// Every operation is started by the game and polled until Module.kbStorage.busy is false;
// `ok` then says how it went.
Module.kbStorage = {
  folder: '',
  db: null,
  // What the storage holds as far as this page knows: path -> {timestamp, mode, contents}.
  // A save the storage refuses puts the page's files back to these.
  kept: {},
  usable: false,
  busy: false,
  ok: false,
  // Bumped by every operation, so that a late answer of one the game gave up on is ignored.
  turn: 0,
  release: null,
  lockGranted: false,
  // Longest wait for one storage operation; a refused write can hang for good otherwise.
  timeLimitMs: 3000,
  // Files of the folder that always come from the page itself, never from the storage.
  pageOwned: [],
  // The folder whose own pictures are kept too ('' for none).
  pictureFolder: '',
};

(function () {
  var s = Module.kbStorage;
  var STORE = 'FILE_DATA';
  var VERSION = 21;  // IDBFS's, so that the same database opens

  function finish(turn, ok) {
    if (turn !== s.turn) return;
    s.ok = ok;
    s.busy = false;
  }

  function begin() {
    s.turn += 1;
    s.busy = true;
    s.ok = false;
    return s.turn;
  }

  function forget(db) {
    if (s.db === db) s.db = null;
  }

  function openDatabase(done) {
    if (s.db) return done(s.db);
    var request;
    try {
      request = indexedDB.open(s.folder, VERSION);
    } catch (e) {
      return done(null, e);
    }
    request.onupgradeneeded = function () {
      var db = request.result;
      var store = db.objectStoreNames.contains(STORE) ? request.transaction.objectStore(STORE)
                                                       : db.createObjectStore(STORE);
      if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', {unique: false});
    };
    request.onsuccess = function () {
      var db = request.result;
      // A database deleted or closed under the page (the player cleared the site's data)
      // is opened anew by the next operation.
      db.onclose = function () { forget(db); };
      db.onversionchange = function () { db.close(); forget(db); };
      s.db = db;
      done(db);
    };
    request.onerror = function (e) {
      e.preventDefault();
      done(null, request.error);
    };
    request.onblocked = function () { done(null, new Error('the storage is blocked by another tab')); };
  }

  var OWN_PICTURE = /^own-[0-9a-f]{8}\.bmp$/;

  function filesIn(folder) {
    var names = [];
    try {
      names = FS.readdir(folder);
    } catch (e) {
      return [];
    }
    return names.filter(function (n) { return n !== '.' && n !== '..'; })
      .map(function (n) { return folder + '/' + n; })
      .filter(function (p) { return FS.isFile(FS.stat(p).mode); });
  }

  // Every file kept: the data folder's, and the player's own pictures.
  function pathsOf(folder) {
    var paths = filesIn(folder);
    if (folder === s.folder && s.pictureFolder) {
      filesIn(s.pictureFolder).forEach(function (p) { if (isOwnPicture(p)) paths.push(p); });
    }
    return paths;
  }

  function isOwnPicture(path) {
    var at = path.lastIndexOf('/');
    return !!s.pictureFolder && path.substring(0, at) === s.pictureFolder && OWN_PICTURE.test(path.substring(at + 1));
  }

  // A key of the store that is one of ours: a file straight in the data folder, or an own picture.
  function keptKey(key) {
    if (typeof key !== 'string') return false;
    var prefix = s.folder + '/';
    if (key.indexOf(prefix) === 0 && key.indexOf('/', prefix.length) < 0) return true;
    return isOwnPicture(key);
  }

  function ownedByPage(path) {
    return s.pageOwned.indexOf(path.substring(path.lastIndexOf('/') + 1)) >= 0;
  }

  function putInPage(path, entry) {
    FS.writeFile(path, entry.contents);
    FS.chmod(path, entry.mode);
    FS.utime(path, entry.timestamp.getTime(), entry.timestamp.getTime());
  }

  function sameEntry(a, b) {
    if (!a || !b || a.timestamp.getTime() !== b.timestamp.getTime()) return false;
    if (a.contents.length !== b.contents.length) return false;
    for (var i = 0; i < a.contents.length; i++) {
      if (a.contents[i] !== b.contents[i]) return false;
    }
    return true;
  }

  function entryInPage(path) {
    var stat = FS.stat(path);
    return {timestamp: stat.mtime, mode: stat.mode, contents: FS.readFile(path)};
  }

  s.open = function (folder, pageOwned) {
    s.folder = folder;
    s.pageOwned = pageOwned;
  };

  // What the page holds now is what the storage holds (used when the storage cannot be
  // had at all, so that a refused save puts back what the page started with).
  s.keepPage = function () {
    s.kept = {};
    pathsOf(s.folder).forEach(function (p) { if (!ownedByPage(p)) s.kept[p] = entryInPage(p); });
  };

  // Brings every file the storage holds into the page; files it does not hold stay as
  // they are (a first visit, or a storage cleared under the page).
  s.load = function () {
    var turn = begin();
    var timer = setTimeout(function () { finish(turn, false); }, s.timeLimitMs);
    openDatabase(function (db, error) {
      if (!db) {
        clearTimeout(timer);
        console.warn('KELTA BOSKAN: the browser storage cannot be opened:', error);
        return finish(turn, false);
      }
      var transaction;
      try {
        transaction = db.transaction([STORE], 'readonly');
      } catch (e) {
        forget(db);
        clearTimeout(timer);
        return finish(turn, false);
      }
      var store = transaction.objectStore(STORE);
      var keys = store.getAllKeys();
      var values = store.getAll();
      transaction.oncomplete = function () {
        clearTimeout(timer);
        if (turn !== s.turn) return;
        try {
          keys.result.forEach(function (key, i) {
            var entry = values.result[i];
            if (!keptKey(key)) return;
            if (!entry || !FS.isFile(entry.mode) || ownedByPage(key)) return;
            var here = null;
            try {
              here = entryInPage(key);
            } catch (e) {
            }
            if (!sameEntry(here, entry)) putInPage(key, entry);
            s.kept[key] = entry;
          });
        } catch (e) {
          console.warn('KELTA BOSKAN: a stored file could not be read back:', e);
          return finish(turn, false);
        }
        s.usable = true;
        finish(turn, true);
      };
      transaction.onerror = function (e) { e.preventDefault(); };
      transaction.onabort = function () {
        clearTimeout(timer);
        finish(turn, false);
      };
    });
  };

  // Stores every file of the folder that differs from what the storage holds. When the
  // storage refuses (quota, blocked, deleted and not to be made again) or takes longer than
  // the time limit, nothing of it is stored and the page's files are put back to what the
  // storage holds.
  s.save = function () {
    var turn = begin();
    var transaction = null;
    var settled = false;
    var changed = [];
    function settle(ok) {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      if (turn !== s.turn) return;
      if (ok) {
        changed.forEach(function (c) { s.kept[c.path] = c.entry; });
        removed.forEach(function (p) { delete s.kept[p]; });
      } else {
        putBack();
      }
      finish(turn, ok);
    }
    var timer = setTimeout(function () {
      if (transaction) {
        try {
          transaction.abort();
        } catch (e) {
        }
      }
      settle(false);
    }, s.timeLimitMs);
    var present = {};
    pathsOf(s.folder).forEach(function (p) {
      present[p] = true;
      if (ownedByPage(p)) return;
      var entry = entryInPage(p);
      if (!sameEntry(entry, s.kept[p])) changed.push({path: p, entry: entry});
    });
    // Only an own picture is ever removed by the game; the data files are never gone.
    var removed = Object.keys(s.kept).filter(function (p) { return !present[p] && isOwnPicture(p); });
    if (!changed.length && !removed.length) return settle(true);
    function attempt(again) {
      openDatabase(function (db) {
        if (!db) return settle(false);
        try {
          transaction = db.transaction([STORE], 'readwrite');
        } catch (e) {
          // Closed under us: the site's data was cleared. Once more with a new database,
          // which then takes the whole folder.
          forget(db);
          if (again) {
            s.kept = {};
            changed = pathsOf(s.folder).filter(function (p) { return !ownedByPage(p); })
              .map(function (p) { return {path: p, entry: entryInPage(p)}; });
            return attempt(false);
          }
          return settle(false);
        }
        var store = transaction.objectStore(STORE);
        changed.forEach(function (c) { store.put(c.entry, c.path); });
        removed.forEach(function (p) { store.delete(p); });
        transaction.oncomplete = function () { settle(true); };
        transaction.onerror = function (e) { e.preventDefault(); };
        transaction.onabort = function () {
          console.warn('KELTA BOSKAN: the browser storage refused a save:', transaction.error);
          settle(false);
        };
      });
    }
    attempt(true);
  };

  function putBack() {
    var stored = s.kept;
    pathsOf(s.folder).forEach(function (p) {
      if (ownedByPage(p)) return;
      try {
        if (stored[p]) {
          if (!sameEntry(entryInPage(p), stored[p])) putInPage(p, stored[p]);
        } else {
          FS.unlink(p);
        }
      } catch (e) {
        console.warn('KELTA BOSKAN: a file could not be put back:', p, e);
      }
    });
    Object.keys(stored).forEach(function (p) {
      try {
        FS.stat(p);
      } catch (e) {
        putInPage(p, stored[p]);
      }
    });
  }

  // Takes the game's lock shared by every tab of the site; busy until it is granted. Where
  // the browser has no locks (a page not served securely) the page goes on alone.
  s.lock = function () {
    var turn = begin();
    if (!navigator.locks) return finish(turn, true);
    navigator.locks.request('kelta-boskan ' + s.folder, function () {
      return new Promise(function (release) {
        if (turn !== s.turn || s.release) return release();  // given up on, or held already
        s.release = release;
        finish(turn, true);
      });
    }).catch(function () { finish(turn, false); });
  };

  s.unlock = function () {
    var release = s.release;
    s.release = null;
    if (release) release();
  };
})();
