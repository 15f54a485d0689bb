# The application's icons as a compiled-in resource of tarnwick_app, the help
# page copied beside the executable, and the install rules.
