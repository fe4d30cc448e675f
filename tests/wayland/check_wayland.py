"""Zovrik as a native Wayland client, driven through the accessibility bus: the main window comes
up; the settings and the book windows open and close; a book entry (Анна, МТС) chosen loads the
MTS page and its captcha, whose picture the captcha pane shows on the compositor's output; a send
with the captcha's code ends with «Сообщение отправлено.»; and the browser engine, composing in
software, writes none of its GPU errors nor its start-up report to the terminal."""

import glob
import os
import subprocess
import sys

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'a11y'))
from desktopbus import find, program_environment, start_simulator, state, wait_for, window  # noqa: E402

BIN_DIR, WORK = sys.argv[1], sys.argv[2]
SENT = 'Сообщение отправлено.'
# The background of the simulator's captcha pictures, a colour no control of the windows uses.
CAPTCHA_BACKGROUND = '(236,236,226)'


def control(parent, role, name):
    return wait_for(f'the {role} "{name}"', lambda: find(
        parent, lambda n: n.getRoleName() == role and n.name == name))


def press(parent, name):
    control(parent, 'push button', name).queryAction().doAction(0)


def open_and_close(main_window, button, title, close_button):
    press(main_window, button)
    shown = wait_for(f'the window "{title}"', lambda: window(title))
    press(shown, close_button)
    wait_for(f'"{title}" to close', lambda: window(title) is None)
    print(f'"{title}" opened and closed', flush=True)


def captcha_pixels():
    """Pixels of the captcha's background on the compositor's output, in a picture taken now."""
    shots = os.path.join(WORK, 'shots')
    os.makedirs(shots, exist_ok=True)
    for old in glob.glob(os.path.join(shots, '*.png')):
        os.remove(old)
    subprocess.run(['weston-screenshooter'], cwd=shots, check=True, timeout=30)
    shot = glob.glob(os.path.join(shots, '*.png'))[0]
    pixels = subprocess.run(['convert', shot, 'txt:-'], check=True, capture_output=True,
                            text=True).stdout
    return sum(1 for line in pixels.splitlines() if CAPTCHA_BACKGROUND in line)


def main():
    simulator, port = start_simulator(BIN_DIR)
    subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'])
    environment = program_environment(BIN_DIR, WORK, port)
    log_path = os.path.join(WORK, 'zovrik.log')
    with open(log_path, 'w') as log:
        program = subprocess.Popen([os.path.join(BIN_DIR, 'zovrik')], env=environment,
                                   stdout=log, stderr=subprocess.STDOUT)
    try:
        main_window = wait_for('the main window', lambda: window('Zovrik 1.4'))
        print('the main window is up', flush=True)
        open_and_close(main_window, 'Настройки', 'Настройки', 'Отмена')
        open_and_close(main_window, 'Телефонная книга', 'Телефонная книга', 'Закрыть')

        # The book's first entry chosen: the main window takes МТС and the number, and leaving
        # the operator list on the way loads the gateway's page.
        press(main_window, 'Телефонная книга')
        book = wait_for('the book window', lambda: window('Телефонная книга'))
        table = find(book, lambda n: n.getRoleName() == 'table').queryTable()
        table.addRowSelection(0)
        press(book, 'Выбрать')
        wait_for('the book to close', lambda: window('Телефонная книга') is None)
        mts = lambda: state(port)['gateways']['mts']  # noqa: E731
        code = wait_for('the MTS page and its captcha', lambda: next(
            (c['code'] for c in mts()['codes'] if mts()['pageSessions']
             and c['session'] == mts()['pageSessions'][-1]), None))
        print('the MTS page and its captcha were served', flush=True)
        painted = wait_for('the captcha picture on the output',
                           lambda: (pixels := captcha_pixels()) > 2000 and pixels)
        print(f'the captcha pane shows the picture: {painted} pixels of its background', flush=True)

        control(main_window, 'text', 'Сообщение').queryEditableText().setTextContents('Privet')
        control(main_window, 'text', 'Защитный код').queryEditableText().setTextContents(code)
        press(main_window, 'Отправить')
        status = find(main_window, lambda n: n.getRoleName() == 'status bar')
        wait_for('the outcome on the status line', lambda: status.name == SENT)
        print(f'the status line says "{SENT}": the simulator took the code {code}', flush=True)
    finally:
        program.kill()
        simulator.kill()
    with open(log_path) as log:
        output = log.read()
    for unwanted in ('GpuControl.CreateCommandBuffer', 'qt.webenginecontext'):
        if unwanted in output:
            raise SystemExit(f'FAIL: the program wrote "{unwanted}":\n{output}')
    print('the program wrote neither GPU errors nor the engine\'s start-up report', flush=True)


try:
    main()
except SystemExit as failure:
    if failure.code:
        with open(os.path.join(WORK, 'zovrik.log')) as log:
            print("--- Zovrik's output:\n" + log.read(), flush=True)
    raise
