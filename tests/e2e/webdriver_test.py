#!/usr/bin/python3
"""End to end through WebDriver: WebKitWebDriver starts a copy of the program
with --automation on the demo app; the test clicks a demo button, reads the
module's answer from the page, runs script, takes a screenshot, and ends the
session, which ends the program. Without --automation no session starts.
Usage: webdriver_test.py <program folder>"""
import json
import os
import socket
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

from selenium import webdriver
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait


def start(shell, arguments, timeout=30):
    options = webdriver.WebKitGTKOptions()
    options.binary_location = shell
    options.set_capability("browserName", "Qor Shell")  # the name the program gives its sessions
    for argument in arguments:
        options.add_argument(argument)
    driver = webdriver.WebKitGTK(executable_path=shutil.which("WebKitWebDriver"), options=options)
    driver.set_page_load_timeout(timeout)
    return driver


def session_answered(shell, arguments, seconds=10):
    """Whether a W3C new-session request for `shell` is answered in time."""
    port = 4000 + os.getpid() % 1000
    driver = subprocess.Popen([shutil.which("WebKitWebDriver"), "--port=%d" % port],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1)
        body = json.dumps({"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": shell, "args": arguments}}}}).encode()
        request = urllib.request.Request("http://127.0.0.1:%d/session" % port, data=body,
                                         headers={"Content-Type": "application/json"})
        try:
            urllib.request.urlopen(request, timeout=seconds).read()
            return True
        except (socket.timeout, urllib.error.URLError):
            return False
    finally:
        driver.kill()
        driver.wait()


def loops_started(program):
    """How many copies of the program in `program` have reached their main loop."""
    text = ""
    for name in os.listdir(os.path.join(program, "logs")):
        if name.startswith("shell_"):
            with open(os.path.join(program, "logs", name), encoding="utf-8", errors="replace") as log:
                text += log.read()
    return text.count("QorAdapter::RunMessageLoop")


def running(shell):
    found = subprocess.run(["pgrep", "-f", "^" + shell], capture_output=True, text=True)
    return found.stdout.split()


def main():
    program = tempfile.mkdtemp(prefix="qor-webdriver-")
    try:
        shutil.copytree(sys.argv[1], program, dirs_exist_ok=True)
        shell = os.path.join(program, "shell")

        driver = start(shell, ["--automation"])
        wait = WebDriverWait(driver, 20)
        button = wait.until(lambda d: d.find_element(By.CSS_SELECTOR, "#files [data-caddo=getsize]"))
        button.click()
        log = driver.find_element(By.ID, "log")
        wait.until(lambda d: "caddo getsize answer" in log.text)
        # The file field holds the demo picture's path: its size in KiB.
        kib = os.path.getsize(os.path.join(program, "packages", "demo", "sample.png")) // 1024
        lines = [line.text for line in driver.find_elements(By.CSS_SELECTOR, "#log div")]
        answer = [line for line in lines if "caddo getsize answer:" in line]
        assert answer and answer[0].endswith("caddo getsize answer: %d" % kib), lines
        assert driver.execute_script("return cef.message.getExePath();") == program
        assert driver.get_screenshot_as_png()[:8] == b"\x89PNG\r\n\x1a\n"
        driver.quit()
        deadline = time.time() + 15
        while running(shell) and time.time() < deadline:
            time.sleep(0.2)
        assert not running(shell), "the program did not end with the session"

        # A copy the user runs does not keep an automated one from starting.
        before = loops_started(program)
        user_copy = subprocess.Popen([shell], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.time() + 20
            while loops_started(program) == before and time.time() < deadline:
                time.sleep(0.1)
            driver = start(shell, ["--automation"])
            # The session may begin on the blank document before the app's page.
            WebDriverWait(driver, 20).until(lambda d: d.execute_script("return typeof cef;") == "object")
            driver.quit()
            assert user_copy.poll() is None, "the user's copy ended"
        finally:
            user_copy.kill()
            user_copy.wait()

        # Without the switch the program never answers a session.
        assert not session_answered(shell, []), "a session started without --automation"
        print("webdriver end to end: passed")
    finally:
        for pid in running(os.path.join(program, "shell")):
            subprocess.run(["kill", "-9", pid])
        shutil.rmtree(program, ignore_errors=True)


if __name__ == "__main__":
    main()
