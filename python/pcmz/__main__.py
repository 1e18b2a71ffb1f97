# SPDX-License-Identifier: MIT
"""python -m pcmz ARGS: the pcmz program itself, run on ARGS in this
process; its messages, files and exit status are the program's."""

import sys

from ._pcmz import _run_pcmz


def main():
    """The pcmz command of the package: its status is the program's."""
    return _run_pcmz(sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
