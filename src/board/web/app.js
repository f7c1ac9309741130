"use strict";
// Shows the designated run as plain text until the page proper arrives.
fetch("/api/races").then((r) => r.json()).then((races) => {
    document.getElementById("board").textContent = JSON.stringify(races);
});
