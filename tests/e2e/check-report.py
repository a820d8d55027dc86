#!/usr/bin/python3
"""Opens an HTML report of webcam-check in headless Chromium and checks what a reader sees.

Usage: check-report.py REPORT SCREENSHOT [CHECK...]
Each CHECK is one of:
  pictures N     at least N pictures decoded (naturalWidth above 0)
  plot TITLE     an SVG plot titled TITLE, with a caption in words
  text REGEX     the page's text matches REGEX
  fits WIDTH     in a window WIDTH pixels wide, every plot and picture lies within it
  lead REGEX     what the page says before its machine section (the verdict and what goes with
                 it) matches REGEX, across lines
  hostile TEXT   TEXT (a camera's name made of markup) shown as text, and nothing of it became
                 an element, an event handler or a script
  row N REGEX    the N-th row of the page's table body (from 1) reads as REGEX
Always: no console error, no request beyond the file itself, no script element, and the
Content-Security-Policy forbids everything by default. SCREENSHOT gets the whole page.
"""
import json
import re
import shutil
import sys
import tempfile
from pathlib import Path

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def fail(why):
    sys.exit(f"FAIL: {why}")


def main():
    report, screenshot, checks = Path(sys.argv[1]).resolve(), sys.argv[2], sys.argv[3:]
    profile = tempfile.mkdtemp(prefix="webcam-check-chromium.")
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    # Without the background services a closed network keeps refusing them, and the log fills.
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--window-size=1000,800",
                 f"--user-data-dir={profile}"):
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        driver.get(report.as_uri())
        check(driver, report, checks)
        height = driver.execute_script("return document.documentElement.scrollHeight")
        driver.set_window_size(1000, min(max(height, 800), 16000))
        driver.save_screenshot(screenshot)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
    print(f"PASS: {report.name} in Chromium, screenshot {screenshot}")


def check(driver, report, checks):
    run = driver.execute_script
    if run("return document.querySelectorAll('script').length") != 0:
        fail("the page holds a script element")
    policy = run("const m = document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]');"
                 "return m ? m.content : ''")
    if not re.search(r"(^|;)\s*default-src 'none'", policy):
        fail(f"no Content-Security-Policy of default-src 'none': {policy!r}")
    # Every request the page made, as DevTools saw it (the browser's own start page aside): the
    # file itself and its data: pictures are all there may be.
    requests = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message.get("method") != "Network.requestWillBeSent":
            continue
        if message["params"].get("documentURL") != report.as_uri():
            continue
        url = message["params"]["request"]["url"]
        if url != report.as_uri() and not url.startswith("data:"):
            requests.append(url)
    if requests:
        fail(f"the page made requests: {requests}")
    errors = [e["message"] for e in driver.get_log("browser") if e["level"] == "SEVERE"]
    if errors:
        fail(f"console errors: {errors}")
    text = run("return document.body.innerText")
    k = 0
    while k < len(checks):
        what, argument = checks[k], checks[k + 1]
        k += 2
        if what == "pictures":
            widths = run("return [...document.images].map(i => i.naturalWidth)")
            decoded = [w for w in widths if w > 0]
            print(f"--- pictures decoded: {widths}")
            if len(decoded) < int(argument):
                fail(f"{len(decoded)} pictures decoded, {argument} expected")
        elif what == "plot":
            caption = run("""
                for (const figure of document.querySelectorAll('figure')) {
                    const svg = figure.querySelector('svg');
                    if (svg && svg.querySelector('title').textContent === arguments[0])
                        return figure.querySelector('figcaption').textContent;
                }
                return null;""", argument)
            print(f"--- plot {argument!r}: {caption}")
            if not caption:
                fail(f"no plot titled {argument!r} with a caption")
        elif what == "fits":
            driver.set_window_size(int(argument), 800)
            outside = run("""
                return [...document.querySelectorAll('svg, img')]
                    .filter(e => e.getBoundingClientRect().right > window.innerWidth + 1)
                    .map(e => e.tagName + ' ' + Math.round(e.getBoundingClientRect().width));""")
            driver.set_window_size(1000, 800)
            print(f"--- in a window {argument} pixels wide, beyond it: {outside}")
            if outside:
                fail(f"in a window {argument} pixels wide, these do not fit: {outside}")
        elif what == "text":
            if not re.search(argument, text):
                fail(f"the page's text does not match {argument!r}")
        elif what == "lead":
            # What the page says before its machine section: the verdict and what goes with it.
            lead = text.split("\nThe machine\n")[0]
            if not re.search(argument, lead, re.S):
                fail(f"the page's first lines do not match {argument!r}: {lead[:400]!r}")
        elif what == "hostile":
            if argument not in text:
                fail(f"the name {argument!r} is not shown as text")
            handlers = run("""
                return [...document.querySelectorAll('*')].flatMap(e =>
                    [...e.attributes].filter(a => a.name.startsWith('on')).map(a => a.name));""")
            if handlers or run("return window.webcamCheckRan !== undefined"):
                fail(f"the name became markup: handlers {handlers}")
            if run("return document.title") not in ("webcam-check report",
                                                     "webcam-check: the fleet"):
                fail("the page's title changed")
        elif what == "row":
            number, pattern = argument.split(" ", 1)
            rows = run("return [...document.querySelectorAll('tbody tr')].map(r => r.innerText)")
            print(f"--- row {number}: {rows[int(number) - 1] if len(rows) >= int(number) else None!r}")
            if len(rows) < int(number) or not re.search(pattern, rows[int(number) - 1]):
                fail(f"row {number} of {rows} does not read as {pattern!r}")
        else:
            fail(f"unknown check {what!r}")


if __name__ == "__main__":
    main()
