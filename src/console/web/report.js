// The report page: the query log's counts for the chosen days, its tables, a chart of the
// answers and not-found codes per hour drawn here as SVG, and the CSV links.
"use strict";

const token = new URLSearchParams(location.search).get("token");
const svgNs = "http://www.w3.org/2000/svg";
const hourMs = 3600000;

function withToken(url) {
  if (!token) {
    return url;
  }
  return url + (url.includes("?") ? "&" : "?") + "token=" + encodeURIComponent(token);
}

document.getElementById("to-live").href = withToken("/");

function fill(id, rows) {
  const body = document.querySelector("#" + id + " tbody");
  body.replaceChildren();
  for (const row of rows) {
    const tr = document.createElement("tr");
    for (const value of [row.code, row.times, row.last]) {
      const td = document.createElement("td");
      td.textContent = value;
      tr.append(td);
    }
    body.append(tr);
  }
}

function svg(name, attributes, text) {
  const element = document.createElementNS(svgNs, name);
  for (const [key, value] of Object.entries(attributes)) {
    element.setAttribute(key, value);
  }
  if (text !== undefined) {
    element.textContent = text;
  }
  return element;
}

// One bar pair per hour from the first hour of the window to the last; an hour without
// rows is a gap.
function chart(report) {
  const box = document.getElementById("chart");
  box.replaceChildren();
  const width = Number(box.getAttribute("width"));
  const height = Number(box.getAttribute("height"));
  const left = 40, bottom = 20, top = 10;
  const first = Math.floor(report.since / hourMs) * hourMs;
  const hours = Math.max(1, Math.ceil((report.until - first) / hourMs));
  const most = Math.max(1, ...report.hours.map((h) => h.answers));
  const step = (width - left - 5) / hours;
  const scale = (height - bottom - top) / most;
  box.append(svg("line", { x1: left, y1: height - bottom, x2: width - 5, y2: height - bottom,
                           stroke: "#333" }));
  box.append(svg("text", { x: 2, y: top + 8 }, String(most)));
  box.append(svg("text", { x: 2, y: height - bottom }, "0"));
  for (const h of report.hours) {
    const x = left + Math.floor((h.start - first) / hourMs) * step;
    const w = Math.max(1, step * 0.8);
    box.append(svg("rect", { class: "answers", x, width: w, y: height - bottom - h.answers * scale,
                             height: h.answers * scale }));
    if (h.notFound > 0) {
      box.append(svg("rect", { class: "notfound", x, width: w,
                               y: height - bottom - h.notFound * scale,
                               height: h.notFound * scale }));
    }
  }
  const days = Math.round(hours / 24);
  for (let d = 0; d <= days; d += Math.max(1, Math.ceil(days / 10))) {
    const x = left + d * 24 * step;
    if (x + 70 > width) {
      break; // no room for a whole date
    }
    const label = new Date(first + d * 24 * hourMs).toLocaleDateString();
    box.append(svg("text", { x, y: height - 5 }, label));
  }
}

async function load() {
  const days = document.getElementById("days").value || "7";
  for (const table of ["notfound", "top", "hours"]) {
    document.getElementById("csv-" + table).href =
      withToken("report.csv?table=" + table + "&days=" + days);
  }
  const error = document.getElementById("error");
  try {
    const response = await fetch(withToken("api/report?days=" + days), { cache: "no-store" });
    if (!response.ok) {
      error.textContent = "O servi\u00e7o respondeu " + response.status + ".";
      error.hidden = false;
      return;
    }
    const report = await response.json();
    error.hidden = !report.error;
    error.textContent = report.error;
    fill("notfound", report.notFound);
    fill("top", report.mostAsked);
    chart(report);
    document.body.dataset.loaded = days;
  } catch (e) {
    error.textContent = "Sem resposta do servi\u00e7o.";
    error.hidden = false;
  }
}

document.getElementById("form").addEventListener("submit", (event) => {
  event.preventDefault();
  load();
});

load();
