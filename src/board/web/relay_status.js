// The relay's line on the operator's page: how far the venue board's forwarding to the public
// board has come, green while up, amber while it retries, red once refused, with the backlog.
// Hidden on a board that relays nothing. Text from the board is set with textContent only.

const RELAY_MS = 2000;
const SHOWN = {
  up: { text: "正常", color: "#1a7f37" },
  retrying: { text: "再試行中", color: "#b36b00" },
  refused: { text: "停止 (拒否されました)", color: "#c62828" },
};

async function showRelay(line) {
  let status;
  try {
    const response = await fetch("api/relay", { cache: "no-store" });
    if (!response.ok) return;
    status = await response.json();
  } catch {
    return;
  }
  const shown = SHOWN[status.state];
  line.hidden = !shown;
  if (!shown) return;
  let text = `中継 ${status.to}: ${shown.text} ・ 未送信 ${status.backlog ?? "?"} 件 ・ 送信済み ${status.forwarded} 件`;
  if (status.lastError) text += ` ・ ${status.lastError}`;
  line.textContent = text;
  // A light label of its own, readable in the page's dark bar whatever the colour.
  Object.assign(line.style, {
    color: shown.color,
    background: "#fff",
    borderLeft: `0.5em solid ${shown.color}`,
    padding: "0.2em 0.6em",
    margin: "0.4em 0 0",
    fontWeight: "bold",
  });
}

export function watchRelay(line) {
  showRelay(line);
  setInterval(() => showRelay(line), RELAY_MS);
}
