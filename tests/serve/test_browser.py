"""The commissioning page in a real browser (headless Chromium through
chromedriver), on the virtual drive over a pseudo-terminal, with VBus on a
scripted ramp. Screenshots go to VELMO_TEST_OUTPUT (or the test's folder)."""

import os
import shutil
import time

import pytest

from serve_support import Served

selenium = pytest.importorskip("selenium")
from selenium import webdriver  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import Select, WebDriverWait  # noqa: E402

CHROMEDRIVER = shutil.which("chromedriver") or "/usr/bin/chromedriver"
CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
# VBus is read from registers 55 (high byte) and 54: a ramp of raw counts.
VBUS_RAMP = "55/2:ramp:9000:40"
WAIT = 30  # seconds, for any one step


@pytest.fixture()
def output(tmp_path):
    folder = os.environ.get("VELMO_TEST_OUTPUT") or str(tmp_path)
    os.makedirs(folder, exist_ok=True)
    return folder


def _browser_on(tmp_path, sim_args):
    served = Served(str(tmp_path), sim_args=sim_args)
    downloads = str(tmp_path / "downloads")
    os.makedirs(downloads)
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                "--window-size=1400,1000", "--user-data-dir=" + str(tmp_path / "profile")):
        options.add_argument(arg)
    options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                              "download.prompt_for_download": False})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.set_page_load_timeout(WAIT)
    driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    try:
        yield served, driver, downloads
    finally:
        driver.quit()
        served.close()


@pytest.fixture()
def page(tmp_path):
    yield from _browser_on(tmp_path, ["--script", VBUS_RAMP])


@pytest.fixture()
def silent_engine_page(tmp_path):
    """A programming engine that never answers a block, on a drive that reads
    as enabled."""
    yield from _browser_on(tmp_path, ["--isp-fail", "block:never", "--script", "20:seq:8"])


def wait(driver, what, predicate):
    return WebDriverWait(driver, WAIT, poll_frequency=0.1).until(lambda d: predicate(d), what)


def row(driver, table, name):
    return driver.find_element(By.CSS_SELECTOR, '#%s tr[data-name="%s"]' % (table, name))


def drive_value(served, name):
    status, v = served.json("GET", "/api/vars/" + name)
    assert status == 200
    return v["value"]


def tab(driver, name):
    driver.find_element(By.CSS_SELECTOR, 'nav .tab[data-tab="%s"]' % name).click()


def compare(driver, backup):
    driver.find_element(By.ID, "set-file").send_keys(backup)
    driver.find_element(By.ID, "compare").click()
    status = wait(driver, "the comparison", lambda d: d.find_element(By.ID, "set-status").text
                  if d.find_element(By.ID, "set-status").text != "comparing..." else None)
    assert "difference" in status, status
    return [r.get_attribute("data-name") for r in driver.find_elements(By.CSS_SELECTOR, "#diff tbody tr")]


def test_commissioning_in_a_browser(page, output):
    served, driver, downloads = page
    driver.get(served.url)
    # The token became a cookie and left the address bar.
    assert "token" not in driver.current_url
    wait(driver, "the parameter table", lambda d: d.find_elements(By.CSS_SELECTOR, '#vars tr[data-name="KVP"]'))
    kvp = row(driver, "vars", "KVP")
    assert kvp.find_element(By.CSS_SELECTOR, "td.unit").text == "Arms/rad/sec"
    wait(driver, "the drive header", lambda d: d.find_element(By.ID, "drive-model").text == "28")
    assert driver.find_element(By.ID, "drive-firmware").text == "3.2B"
    # The page's confirmations are answered yes.
    driver.execute_script("window.confirm = () => true;")

    # Edit KVP: the drive holds the new value.
    box = kvp.find_element(By.CSS_SELECTOR, ".value-input")
    box.clear()
    box.send_keys("0.08\n")
    wait(driver, "KVP marked changed", lambda d: "changed-load" in row(d, "vars", "KVP").get_attribute("class"))
    assert drive_value(served, "KVP") == pytest.approx(0.08, rel=1e-3)
    # A refused value shows the library's message beside the field, and the
    # drive keeps its value.
    box = row(driver, "vars", "KVP").find_element(By.CSS_SELECTOR, ".value-input")
    box.clear()
    box.send_keys("99999\n")
    wait(driver, "the refusal", lambda d: "out of range" in row(d, "vars", "KVP").find_element(By.CSS_SELECTOR, "td.msg").text)
    assert drive_value(served, "KVP") == pytest.approx(0.08, rel=1e-3)

    # Pick an OpMode text.
    Select(row(driver, "vars", "OpMode").find_element(By.TAG_NAME, "select")).select_by_visible_text("Velocity")
    wait(driver, "OpMode written", lambda d: drive_value(served, "OpMode") == 1)
    driver.execute_script("window.scrollTo(0, 0);")
    driver.save_screenshot(os.path.join(output, "page-parameters.png"))

    # The plot draws new points while VBus follows the ramp.
    tab(driver, "plot")
    wait(driver, "plotted points", lambda d: int(d.find_element(By.ID, "chart").get_attribute("data-points") or 0) > 20)
    first = driver.execute_script("return plot.data[0].length")
    vbus = driver.execute_script("return plot.data[1].slice(-20)")
    assert vbus == sorted(vbus) and vbus[-1] > vbus[0]
    time.sleep(1.5)
    assert driver.execute_script("return plot.data[0].length") > first + 10
    assert driver.find_elements(By.CSS_SELECTOR, "#chart canvas")
    driver.save_screenshot(os.path.join(output, "page-plot.png"))
    # A smaller one of the same view, as the README shows it.
    driver.set_window_size(1100, 620)
    time.sleep(0.5)
    driver.save_screenshot(os.path.join(output, "page-readme.png"))
    driver.set_window_size(1400, 1000)

    # Store, back up, change, compare, restore the ticked row, compare again.
    tab(driver, "params")
    driver.find_element(By.ID, "store").click()
    wait(driver, "the store", lambda d: "stored" in d.find_element(By.ID, "vars-status").text)
    tab(driver, "sets")
    driver.find_element(By.ID, "backup").click()
    saved = wait(driver, "the backup download", lambda d: [f for f in os.listdir(downloads) if f.endswith(".txt")])
    backup = os.path.join(downloads, saved[0])
    assert saved[0].startswith("VS060-000001_")
    assert compare(driver, backup) == []

    tab(driver, "params")
    box = row(driver, "vars", "KVP").find_element(By.CSS_SELECTOR, ".value-input")
    box.clear()
    box.send_keys("0.1\n")
    wait(driver, "KVP written", lambda d: drive_value(served, "KVP") == pytest.approx(0.099, abs=0.002))
    tab(driver, "sets")
    assert compare(driver, backup) == ["KVP"]
    row(driver, "diff", "KVP").find_element(By.CSS_SELECTOR, "input.tick").click()
    driver.find_element(By.ID, "restore-ticked").click()
    wait(driver, "the restore report", lambda d: "KVP" in d.find_element(By.ID, "restore-report").text)
    assert drive_value(served, "KVP") == pytest.approx(0.08, rel=1e-3)
    assert compare(driver, backup) == []
    driver.save_screenshot(os.path.join(output, "page-sets.png"))

    # A text from the drive is shown as text, never as markup.
    markup = '<b id="x">bold</b>'
    assert served.json("PUT", "/api/vars/SerialNum", {"text": markup})[0] == 200
    wait(driver, "the new serial number", lambda d: d.find_element(By.ID, "drive-serial").text == markup)
    assert driver.find_elements(By.ID, "x") == []

    # No errors from the page itself (a refused write's 422 is expected).
    logs = [l for l in driver.get_log("browser") if l["level"] == "SEVERE" and "422" not in l["message"]]
    assert logs == []


def test_failed_programming_shows_the_drives_state(silent_engine_page, tmp_path, output):
    served, driver, _ = silent_engine_page
    import subprocess
    from serve_support import TOOL
    image = tmp_path / "image.bin"
    image.write_bytes(bytes(range(256)) * 16)
    isc = tmp_path / "a.isc"
    subprocess.run([TOOL, "flash", "make", "isc", str(image), str(isc)], check=True,
                   stdout=subprocess.DEVNULL, timeout=60)
    driver.get(served.url)
    wait(driver, "the drive header", lambda d: d.find_element(By.ID, "drive-model").text == "28")
    driver.execute_script("window.confirm = () => true;")
    tab(driver, "diag")
    assert not driver.find_element(By.ID, "flash-state").is_displayed()
    driver.find_element(By.ID, "flash-file").send_keys(str(isc))
    driver.find_element(By.ID, "flash-program").click()
    wait(driver, "the failure", lambda d: "program failed: " in d.find_element(By.ID, "flash-status").text)
    state = driver.find_element(By.ID, "flash-state")
    assert state.is_displayed()
    assert state.text == "the drive is enabled; switch it off and power-cycle it before use"
    driver.save_screenshot(os.path.join(output, "page-program-failed.png"))
