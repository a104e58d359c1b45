// The game reads the server of online matches from KELTA_BOSKAN_SERVER, as on the desktop:
// in the page it is what the page found (Module.kbServer, a promise of the WebSocket URL or
// ''), and the game starts once that is known. Packed before the game's script (--pre-js).
Module.preRun = Module.preRun || [];
if (typeof Module.preRun === 'function') Module.preRun = [Module.preRun];
Module.preRun.push(function () {
  if (!Module.kbServer) return;
  addRunDependency('kb-server');
  Promise.resolve(Module.kbServer).then(function (url) {
    if (url) ENV['KELTA_BOSKAN_SERVER'] = url;
  }, function () {}).then(function () { removeRunDependency('kb-server'); });
});
