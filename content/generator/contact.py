def write_all(out, manifest, images):
    pass
