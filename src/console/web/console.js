// The live page: polls /api/status once a second and redraws what changed; a terminal's
// picture is fetched again only when its change count moved (?v= keeps caches honest).
"use strict";

const token = new URLSearchParams(location.search).get("token");

function withToken(url) {
  if (!token) {
    return url;
  }
  return url + (url.includes("?") ? "&" : "?") + "token=" + encodeURIComponent(token);
}

for (const id of ["to-report", "to-metrics"]) {
  const link = document.getElementById(id);
  link.href = withToken(link.getAttribute("href"));
}

const tiles = new Map();

function two(n) {
  return String(n).padStart(2, "0");
}

function tileFor(slot) {
  let tile = tiles.get(slot);
  if (tile) {
    return tile;
  }
  const figure = document.createElement("figure");
  figure.className = "terminal";
  figure.id = "slot-" + two(slot);
  const img = document.createElement("img");
  img.width = 256;
  img.height = 128;
  img.alt = "slot " + two(slot);
  const state = document.createElement("figcaption");
  state.className = "state";
  const answer = document.createElement("div");
  answer.className = "answer";
  figure.append(img, state, answer);
  const list = document.getElementById("terminals");
  // In slot order.
  const after = [...tiles.keys()].filter((s) => s > slot).sort((a, b) => a - b)[0];
  list.insertBefore(figure, after === undefined ? null : tiles.get(after).figure);
  tile = { figure, img, state, answer, changes: -1 };
  tiles.set(slot, tile);
  return tile;
}

function show(status) {
  document.getElementById("status").textContent = status.status;
  document.getElementById("offline").hidden = true;
  document.getElementById("none").hidden = status.terminals.length > 0;
  for (const t of status.terminals) {
    const tile = tileFor(t.slot);
    if (tile.changes !== t.changes) {
      tile.changes = t.changes;
      tile.img.src = withToken("screen/" + two(t.slot) + ".png?v=" + t.changes);
      tile.img.dataset.changes = t.changes;
    }
    tile.figure.classList.toggle("disconnected", !t.connected);
    tile.state.textContent =
      two(t.slot) + "  " + t.address + "  " + (t.connected ? "conectado" : "desconectado");
    tile.answer.textContent = t.code
      ? "\u00daltimo c\u00f3digo: " + t.code + (t.answerMs >= 0 ? "  " + t.answerMs + " ms" : "") +
        "  " + t.answeredAt
      : "";
  }
  const log = document.getElementById("log");
  const text = status.log.join("\n");
  if (log.textContent !== text) {
    log.textContent = text;
  }
}

async function poll() {
  try {
    const response = await fetch(withToken("api/status"), { cache: "no-store" });
    if (response.ok) {
      show(await response.json());
    }
  } catch (error) {
    document.getElementById("offline").hidden = false;
  }
  setTimeout(poll, 1000);
}

poll();
