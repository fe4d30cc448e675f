"""Zovrik through the accessibility bus, as a screen reader reads it.

Every focusable control of every window has a name; the book's list reports its rows and
columns; the three picture buttons open their windows with their keys; a message sent to the
gateway simulator is announced by the status line; a formatted number pasted with Ctrl+V lands
in the number field as its ten digits.
"""

import os
import subprocess
import sys

import pyatspi
from desktopbus import find, program_environment, start_simulator, state, wait_for, window

BIN_DIR, WORK = sys.argv[1], sys.argv[2]
failures = []


def fail(message):
    failures.append(message)
    print('FAIL: ' + message, flush=True)


def key(*keys):
    subprocess.run(['xdotool', 'key', '--delay', '80', *keys], check=True)


def type_text(text):
    subprocess.run(['xdotool', 'type', '--delay', '40', text], check=True)


def unnamed_controls(node, path=''):
    """The focusable controls without a name, as paths of roles. The engine's web documents are
    pages, not controls of ours, and a combo box's list is a part of the combo box."""
    role = node.getRoleName()
    here = f'{path}/{role}'
    if role in ('document web', 'document frame'):
        return []
    found = []
    if node.getState().contains(pyatspi.STATE_FOCUSABLE) and not node.name:
        found.append(here)
    if role == 'combo box':
        return found
    for i in range(node.childCount):
        found += unnamed_controls(node.getChildAtIndex(i), here)
    return found


def check_names(title):
    shown = wait_for(f'the window "{title}"', lambda: window(title))
    unnamed = unnamed_controls(shown)
    for path in unnamed:
        fail(f'"{title}": a focusable control without a name: {path}')
    print(f'"{title}": every focusable control has a name', flush=True)
    return shown


def main():
    simulator, port = start_simulator(BIN_DIR)
    subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'])
    environment = program_environment(BIN_DIR, WORK, port)
    program = subprocess.Popen([os.path.join(BIN_DIR, 'zovrik')], env=environment,
                               stderr=subprocess.DEVNULL)
    clipboard = None
    try:
        main_window = check_names('Zovrik 1.4')
        status = find(main_window, lambda n: n.getRoleName() == 'status bar')
        if status is None:
            raise SystemExit('FAIL: the main window has no status line')

        # The dialogs, each opened and closed with the keyboard only.
        subprocess.run(['xdotool', 'search', '--sync', '--name', '^Zovrik 1\\.4$',
                        'windowfocus', '--sync'], check=True, stdout=subprocess.DEVNULL)
        key('F2')
        book = check_names('Телефонная книга')
        table = find(book, lambda n: n.getRoleName() == 'table').queryTable()
        if (table.nRows, table.nColumns) != (2, 3):
            fail(f'the book list reports {table.nRows} rows and {table.nColumns} columns, '
                 'not 2 and 3')
        key('F2')
        check_names('Добавление новой записи')
        key('Escape')
        wait_for('the entry editor to close', lambda: window('Добавление новой записи') is None)
        key('Escape')
        wait_for('the book to close', lambda: window('Телефонная книга') is None)
        for shortcut, title in (('F3', 'Настройки'), ('F1', 'О программе')):
            key(shortcut)
            check_names(title)
            key('Escape')
            wait_for(f'"{title}" to close', lambda: window(title) is None)

        # A send, announced by the status line.
        announced = []

        def on_name_changed(event):
            if event.source.getRoleName() == 'status bar':
                announced.append(event.source.name)

        pyatspi.Registry.registerEventListener(on_name_changed,
                                               'object:property-change:accessible-name')
        key('Down', 'Tab')  # "1. МТС" in the operator list, then on: its page and captcha load
        code = wait_for('the MTS captcha', lambda: next(
            (c['code'] for c in state(port)['gateways']['mts']['codes']), None))
        number = find(main_window, lambda n: n.name == 'Номер телефона' and
                      n.getRoleName() == 'text')
        wait_for('the focus in the number field',
                 lambda: number.getState().contains(pyatspi.STATE_FOCUSED))
        type_text('9161234567')
        key('Tab')
        type_text('Privet')
        key('Tab')
        type_text(code)
        key('Return', 'Return')  # from the code to the send button, which Enter clicks
        sent = 'Сообщение отправлено.'
        wait_for('the outcome on the status line', lambda: status.name == sent)
        wait_for('the status line to announce the outcome', lambda: sent in announced)
        print(f'the status line read and announced "{sent}"', flush=True)

        # A formatted number pasted into the number field, once the send has ended by putting the
        # focus back into the operator list.
        operator = find(main_window, lambda n: n.getRoleName() == 'combo box')
        wait_for('the focus back in the operator list',
                 lambda: operator.getState().contains(pyatspi.STATE_FOCUSED))
        clipboard = subprocess.Popen(['xclip', '-selection', 'clipboard', '-quiet'],
                                     stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, text=True)
        clipboard.stdin.write('+7 (916) 765-43-21')
        clipboard.stdin.close()
        number.queryComponent().grabFocus()
        wait_for('the focus in the number field',
                 lambda: number.getState().contains(pyatspi.STATE_FOCUSED))
        key('ctrl+a', 'ctrl+v')
        text = number.queryText()
        wait_for('the pasted number', lambda: text.getText(0, -1) == '9167654321')
        print('Ctrl+V put "+7 (916) 765-43-21" into the number field as 9167654321', flush=True)
    finally:
        for process in (clipboard, program, simulator):
            if process is not None:
                process.kill()
    if failures:
        sys.exit(1)


main()
