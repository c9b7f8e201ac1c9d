// Placeholder translation unit; the store tests are added beside it.
