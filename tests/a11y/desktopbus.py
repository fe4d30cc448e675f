"""What the checks that drive Zovrik through the desktop's accessibility bus share: waiting on the
bus, the gateway simulator, a settings file whose proxy is the simulator, and finding windows and
controls as a screen reader sees them."""

import json
import os
import re
import subprocess
import time
import urllib.request

import pyatspi
from gi.repository import GLib

TIMEOUT = 60


def pump():
    """Lets the bus deliver what is waiting: events and replies."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_for(what, condition, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        pump()
        result = condition()
        if result:
            return result
        time.sleep(0.1)
    raise SystemExit('FAIL: gave up waiting for ' + what)


def start_simulator(bin_dir):
    simulator = subprocess.Popen([os.path.join(bin_dir, 'zovrik-gatesim'), '--port', '0'],
                                 stdout=subprocess.PIPE, text=True)
    line = simulator.stdout.readline()
    port = int(re.search(r'port (\d+)$', line.strip()).group(1))
    return simulator, port


def state(port):
    with urllib.request.urlopen(f'http://127.0.0.1:{port}/control/state', timeout=5) as answer:
        return json.load(answer)


def program_environment(bin_dir, work, port):
    """The environment for a Zovrik on a settings file of its own in `work`, whose proxy is the
    simulator and whose book holds Анна (МТС) and Борис (БИЛАЙН), with its accessibility bridge
    on."""
    hive = os.path.join(work, 'hive.sqlite')
    reg = os.path.join(work, 'settings.reg')
    with open(reg, 'w', encoding='cp1251', newline='\r\n') as out:
        out.write('REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orvanta\\ZVRK]\n'
                  f'"proxyaddr"="127.0.0.1"\n"proxyport"="{port}"\n'
                  '"EnableProxy"=dword:00000001\n\n'
                  '[HKEY_CURRENT_USER\\Software\\Orvanta\\ZVRK\\BOOK]\n'
                  '"name0"="Анна"\n"phone0"="+79161234567"\n"operator0"="МТС"\n'
                  '"name1"="Борис"\n"phone1"="+79031234567"\n"operator1"="БИЛАЙН"\n'
                  '"ItemsCount"=dword:00000002\n\n')
    environment = dict(os.environ, ZOVRIK_HIVE=hive, QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1')
    subprocess.run([os.path.join(bin_dir, 'zovrik-regedit'), '-s', reg], env=environment,
                   check=True)
    return environment


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == 'zovrik':
            return app
    return None


def window(title):
    app = application()
    if app is None:
        return None
    for i in range(app.childCount):
        child = app.getChildAtIndex(i)
        if child is not None and child.name == title and child.getState().contains(
                pyatspi.STATE_SHOWING):
            return child
    return None


def find(node, predicate):
    if predicate(node):
        return node
    for i in range(node.childCount):
        found = find(node.getChildAtIndex(i), predicate)
        if found is not None:
            return found
    return None
