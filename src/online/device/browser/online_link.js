// The page's transport for online matches: NATS over WebSocket (@nats-io/nats-core), bundled
// by scripts/web.sh into a file the page loads only when a server is configured. It moves
// message bodies and nothing else: what a body says is built and read by the game
// (src/online/protocol/device_messages.cpp, src/online/device/page_device_link_web.cpp).
//
// One link at a time. Views arrive into a queue the game takes from; each arrival calls the
// game's wake. The connection outlives a link and serves the next one while it is up: a
// close costs an error line in the browser's console with nats-server 2.9, which answers a
// WebSocket close with a status code the protocol reserves. Heartbeats, sealed ahead by the game, go out on a dedicated worker's timer,
// which a hidden tab does not slow down as it slows the page's own timers.
import { wsconnect, createInbox } from "@nats-io/nats-core";

let nc = null;
let ncUrl = "";
let sub = null;
let goneSub = null;
let gone = false;
let connected = false;
let arrived = [];
let reply = null;
let nobody = false;
let beats = [];
let beatSubject = "";
let beatReply = "";
let ticker = null;
let beatsSent = 0;

const kMaxArrived = 64;

function stopTicker() {
  if (!ticker) return;
  if (ticker.terminate) ticker.terminate();
  else clearInterval(ticker.interval);
  ticker = null;
}

function sendBeat() {
  if (!nc || !beats.length) return;
  nc.publish(beatSubject, beats.shift(), { reply: beatReply });
  beatsSent += 1;
}

// Connects within timeoutMs; true when connected. Once connected it keeps reconnecting.
export async function connect(url, timeoutMs) {
  endLink();
  if (nc && ncUrl === url && connected) return true;
  drop();
  let timer = 0;
  let made = null;
  try {
    made = wsconnect({
      servers: url,
      timeout: timeoutMs,
      maxReconnectAttempts: -1,
      reconnectTimeWait: 500,
      name: "kelta-boskan page",
    });
    const late = new Promise((resolve, reject) => {
      timer = setTimeout(() => reject(new Error("no answer in time")), timeoutMs);
    });
    const c = await Promise.race([made, late]);
    clearTimeout(timer);
    nc = c;
    ncUrl = url;
    connected = true;
    (async () => {
      for await (const s of c.status()) {
        if (c !== nc) return;
        if (s.type === "disconnect" || s.type === "staleConnection" || s.type === "close") connected = false;
        else if (s.type === "reconnect") connected = true;
      }
    })().catch(() => {});
    c.closed().then(() => {
      if (c === nc) connected = false;
    });
    return true;
  } catch (e) {
    clearTimeout(timer);
    // A connection made after the time ran out is not kept.
    if (made) made.then((late) => late.close()).catch(() => {});
    console.warn("KELTA BOSKAN: no server:", e && e.message ? e.message : e);
    return false;
  }
}

export function inbox() {
  return createInbox();
}

// Views for `subject` go into the queue; `wake` is called for each. A message on `goneSubject`
// is the server saying that nobody heard a message of the match.
export function listen(subject, goneSubject, wake) {
  if (!nc) return false;
  if (sub) sub.unsubscribe();
  if (goneSub) goneSub.unsubscribe();
  gone = false;
  sub = nc.subscribe(subject, {
    callback: (err, m) => {
      if (err) return;
      if (arrived.length >= kMaxArrived) arrived.shift();
      arrived.push(m.data);
      wake();
    },
  });
  goneSub = nc.subscribe(goneSubject, {
    callback: () => {
      gone = true;
      wake();
    },
  });
  return true;
}

export function takeGone() {
  const was = gone;
  gone = false;
  return was;
}

// The answer's bytes, or null when none came in time.
export async function request(subject, body, timeoutMs) {
  reply = null;
  nobody = false;
  if (!nc) return null;
  try {
    const m = await nc.request(subject, body, { timeout: timeoutMs });
    reply = m.data;
  } catch (e) {
    reply = null;
    // The server's answer to a request nobody hears (status 503).
    const text = String((e && (e.code || e.name || e.message)) || "") + " " + String(e && e.message);
    nobody = /503|no ?responders/i.test(text);
  }
  return reply;
}

// Whether the last request that got no answer was one nobody heard.
export function nobodyAnswered() {
  return nobody;
}

export function takeReply() {
  const r = reply;
  reply = null;
  return r;
}

// The server answers on `reply` only when nobody hears `subject`.
export function publish(subject, body, reply) {
  if (nc) nc.publish(subject, body, reply ? { reply } : undefined);
}

export async function flush(timeoutMs) {
  if (!nc || !connected) return false;
  let timer = 0;
  try {
    await Promise.race([nc.flush(), new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error("late")), timeoutMs);
    })]);
    return true;
  } catch (e) {
    return false;
  } finally {
    clearTimeout(timer);
  }
}

export function nextArrived() {
  return arrived.length ? arrived.shift() : null;
}

export function isConnected() {
  return nc !== null && connected;
}

// Heartbeats: one body of the queue goes to `subject` every everyMs, answered on `reply`
// only when nobody hears it.
export function startBeats(subject, reply, everyMs) {
  stopTicker();
  beatSubject = subject;
  beatReply = reply;
  try {
    const source = "setInterval(function () { postMessage(0); }, " + Number(everyMs) + ");";
    const url = URL.createObjectURL(new Blob([source], { type: "text/javascript" }));
    ticker = new Worker(url);
    URL.revokeObjectURL(url);
    ticker.onmessage = sendBeat;
  } catch (e) {
    // A page that may not start workers keeps its own timer (slowed while hidden).
    ticker = { interval: setInterval(sendBeat, everyMs) };
  }
}

export function setBeats(bodies) {
  beats = bodies.slice();
}

export function addBeat(body) {
  beats.push(body);
}

export function beatsLeft() {
  return beats.length;
}

// For the page's tests: how many heartbeats the timer has sent.
export function beatsSentSoFar() {
  return beatsSent;
}

function stopLink() {
  stopTicker();
  beats = [];
  arrived = [];
  reply = null;
  for (const s of [sub, goneSub]) {
    if (!s) continue;
    try {
      s.unsubscribe();
    } catch (e) {
      // the connection closed already
    }
  }
  sub = null;
  goneSub = null;
  gone = false;
}

// The link ends: no more views or heartbeats. A connection that is up stays for the next.
export function endLink() {
  stopLink();
  if (nc && !connected) drop();
}

// The connection goes as well.
export function drop() {
  stopLink();
  connected = false;
  if (nc) {
    const c = nc;
    nc = null;
    ncUrl = "";
    c.close().catch(() => {});
  }
}
