#!/usr/bin/python3
"""Follows docs/first-app.md word for word: the folder from its ini and html
blocks (the README shows the same page), with a picture beside the page,
laid out as `./run --app` does. Started as `./run` starts it, the program
says where its log is and the page's console line reaches the terminal;
driven by WebDriver, the page shows the module's answer, the picture's
size. With QOR_FIRST_APP_SCREENSHOT=<file.png> the window is saved there
(docs/first-app.png is made so).
Usage: first_app_test.py <built program folder>"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webdriver_test import start  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def block(text, language):
    """The first fenced block of `language` in `text`."""
    found = re.search(r"^```" + language + r"\n(.*?)^```$", text, re.S | re.M)
    assert found, "no %s block" % language
    return found.group(1)


def png_size(path):
    with open(path, "rb") as picture:
        header = picture.read(24)
    return struct.unpack(">II", header[16:24])


def main():
    built = sys.argv[1]
    guide = open(os.path.join(ROOT, "docs", "first-app.md"), encoding="utf-8").read()
    readme = open(os.path.join(ROOT, "README.md"), encoding="utf-8").read()
    page = block(guide, "html")
    assert page in readme and block(guide, "ini") in readme, "the README's first app is not the guide's"
    work = tempfile.mkdtemp(prefix="qor-first-app-")
    shell = None
    try:
        app = os.path.join(work, "my-app")
        os.makedirs(os.path.join(app, "packages", "my-app"))
        with open(os.path.join(app, "shell.ini"), "w", encoding="utf-8") as ini:
            ini.write(block(guide, "ini"))
        with open(os.path.join(app, "packages", "my-app", "index.html"), "w", encoding="utf-8") as html:
            html.write(page)
        photo = os.path.join(app, "packages", "my-app", "photo.png")
        shutil.copy(os.path.join(ROOT, "app", "packages", "demo", "sample.png"), photo)
        size = "%d*%d" % png_size(photo)
        folder = subprocess.run([os.path.join(ROOT, "scripts", "dev-app"), app, built, os.path.join(work, "dev-apps")],
                                check=True, capture_output=True, text=True).stdout.strip()

        # As ./run starts it: the log's path and the page's console on the terminal.
        errors = open(os.path.join(work, "stderr"), "w+", encoding="utf-8")
        shell = subprocess.Popen([os.path.join(folder, "shell"), "--console"], stdout=subprocess.DEVNULL,
                                 stderr=errors)
        wanted = "page console log: vistel answered " + size
        deadline = time.time() + 30
        while wanted not in open(errors.name, encoding="utf-8").read() and time.time() < deadline:
            time.sleep(0.1)
        terminal = open(errors.name, encoding="utf-8").read()
        assert wanted in terminal, terminal
        assert re.search(r"^Qor Shell: the log is %s/logs/shell_" % re.escape(folder), terminal, re.M), terminal
        shell.terminate()
        shell.wait(15)

        # A call that fails: its reason, a warning or error line of the log, is on the terminal too.
        with open(os.path.join(app, "packages", "my-app", "broken.html"), "w", encoding="utf-8") as html:
            html.write("<script>cef.message.sendMessage('u', 'nosuch', 'act', '{}');</script>")
        with open(os.path.join(app, "shell.ini"), "w", encoding="utf-8") as ini:
            ini.write(block(guide, "ini").replace("index.html", "broken.html"))
        errors.seek(0)
        errors.truncate()
        shell = subprocess.Popen([os.path.join(folder, "shell"), "--console"], stdout=subprocess.DEVNULL,
                                 stderr=errors)
        wanted = "there is no module file"
        deadline = time.time() + 30
        while wanted not in open(errors.name, encoding="utf-8").read() and time.time() < deadline:
            time.sleep(0.1)
        terminal = open(errors.name, encoding="utf-8").read()
        assert re.search(r"^\[\d{4}/\d{6}:ERROR:.*there is no module file .*nosuch\.pln", terminal, re.M), terminal
        shell.terminate()
        shell.wait(15)
        with open(os.path.join(app, "shell.ini"), "w", encoding="utf-8") as ini:
            ini.write(block(guide, "ini"))

        # What the user sees: the answer on the page.
        driver = start(os.path.join(folder, "shell"), ["--automation"])
        try:
            WebDriverWait(driver, 20).until(lambda d: d.find_element(By.ID, "out").text == size)
            screenshot = os.environ.get("QOR_FIRST_APP_SCREENSHOT")
            if screenshot:
                driver.save_screenshot(screenshot)
        finally:
            driver.quit()
        print("the first app shows", size)
    finally:
        if shell and shell.poll() is None:
            shell.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
